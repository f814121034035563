#pragma once

#include <QString>
#include <QUrl>

namespace calvenor {

// What the file-open dialog is asked to show.
struct OpenFilesRequest {
  QString title;
  // Filters as "Name (pattern)" pairs, e.g. {"CSV Files (*.csv)", "All Files (*.*)"}.
  QStringList filters;
};

// The dialog's answer: the empty text on cancel; one full path; or the folder, then each chosen
// name, separated by NUL characters. `overflow` is set when the names did not fit.
struct OpenFilesAnswer {
  QString file_name;
  bool overflow = false;
};

// Every modal dialog the commands use, so that commands run in tests without a window. Message
// boxes without a title of their own carry the application title.
class Dialogs {
 public:
  virtual ~Dialogs() = default;
  // A plain message with an OK button and no icon.
  virtual void Message(const QString& text) = 0;
  // A Yes/No question without icon; true for Yes.
  virtual bool Question(const QString& text) = 0;
  // An input box; the empty text when cancelled.
  virtual QString InputBox(const QString& prompt, const QString& initial_text) = 0;
  virtual OpenFilesAnswer OpenFiles(const OpenFilesRequest& request) = 0;
  // A folder chooser opened at `preset` (when it exists); the empty text when cancelled.
  virtual QString BrowseForFolder(const QString& prompt, const QString& preset) = 0;
};

// Requests to the desktop shell (open a folder, the home page); their outcome is ignored.
class Shell {
 public:
  virtual ~Shell() = default;
  virtual void OpenUrl(const QUrl& url) = 0;
};

}  // namespace calvenor
