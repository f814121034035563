#pragma once

#include <QMessageBox>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>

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
  bool MessageWithDetails(const QString& text, const QString& details,
                          const QString& folder_button) override;

 private:
  QPointer<QWidget> owner_;
  std::function<QString()> title_;
};

// Room beside a title for the title bar's icon, buttons and margins, in pixels.
inline constexpr int kTitleBarRoom = 160;

// How wide a message box must be for a window manager to show `title` in full.
int MessageBoxMinimumWidth(const QString& title);

// A message box as every box of the program is shown: its text's line breaks drawn, at least
// MessageBoxMinimumWidth(title) wide, modal to `owner` when that window is on the screen and
// in the middle of the screen when it is not yet.
std::unique_ptr<QMessageBox> MakeMessageBox(QMessageBox::Icon icon, const QString& title,
                                            const QString& text,
                                            QMessageBox::StandardButtons buttons, QWidget* owner);

// How long the file-open dialog's answer may grow: a longer selection is refused as too many.
inline constexpr int kOpenFilesCapacity = 30000;

// The file-open dialog's answer text for the chosen paths: the one path, or the folder then
// each name, separated by NUL characters. Files of different folders share the deepest folder
// that holds them all, and their names keep the folders below it. Overflow when the text exceeds
// kOpenFilesCapacity.
OpenFilesAnswer OpenFilesAnswerFor(const QStringList& chosen_paths);

// A filter as Qt's dialog matches it: "*.*" stands for every file, also one without a dot.
QString QtNameFilter(const QString& filter);

}  // namespace calvenor
