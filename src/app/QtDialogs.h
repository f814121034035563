#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>

#include "app/AppDialogs.h"

namespace calvenor {

// The dialogs as Qt shows them, modal to the main window and titled with the application
// title unless they carry a title of their own.
class QtDialogs : public AppDialogs {
 public:
  QtDialogs(QWidget* owner, std::function<QString()> title);

  void Message(const QString& text) override;
  bool Question(const QString& text) override;
  QString InputBox(const QString& prompt, const QString& initial_text) override;
  OpenFilesAnswer OpenFiles(const OpenFilesRequest& request) override;
  QString BrowseForFolder(const QString& prompt, const QString& preset) override;
  void ErrorBox(const QString& text) override;

 private:
  QPointer<QWidget> owner_;
  std::function<QString()> title_;
};

// How long the file-open dialog's answer may grow: a longer selection is refused as too many.
inline constexpr int kOpenFilesCapacity = 30000;

// The file-open dialog's answer text for the chosen paths: the one path, or the folder then
// each name, separated by NUL characters. Overflow when it exceeds kOpenFilesCapacity.
OpenFilesAnswer OpenFilesAnswerFor(const QStringList& chosen_paths);

// A filter as Qt's dialog matches it: "*.*" stands for every file, also one without a dot.
QString QtNameFilter(const QString& filter);

}  // namespace calvenor
