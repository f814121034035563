#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "app/AppDialogs.h"
#include "support/TestSupport.h"

namespace calvenor::testing {

// Dialogs that answer from scripts and record every box shown, in order, as "kind: text".
class FakeDialogs : public AppDialogs {
 public:
  void Message(const QString& text) override {
    shown.push_back("Message: " + text.toStdString());
    if (on_message) on_message(text);
  }
  bool Question(const QString& text) override {
    shown.push_back("Question: " + text.toStdString());
    return Next(questions, false);
  }
  QString InputBox(const QString& prompt, const QString& initial_text) override {
    shown.push_back("InputBox: " + prompt.toStdString() + " [" + initial_text.toStdString() + "]");
    return Next(inputs, QString());
  }
  OpenFilesAnswer OpenFiles(const OpenFilesRequest& request) override {
    shown.push_back("OpenFiles: " + request.title.toStdString());
    return Next(open_files, OpenFilesAnswer{});
  }
  QString BrowseForFolder(const QString& prompt, const QString& preset) override {
    shown.push_back("BrowseForFolder: " + prompt.toStdString() + " [" + preset.toStdString() + "]");
    return Next(folders, QString());
  }
  // Recorded as a Message, so that "Done." reads the same in every test; the details and the
  // button go to their own records.
  bool MessageWithDetails(const QString& text, const QString& details,
                          const QString& folder_button) override {
    shown.push_back("Message: " + text.toStdString());
    details_shown.push_back(details.toStdString());
    buttons_shown.push_back(folder_button.toStdString());
    if (on_message) on_message(text);
    return press_folder_button;
  }
  void ErrorBox(const QString& text) override {
    shown.push_back("ErrorBox: " + text.toStdString());
    if (on_error) on_error(text);
  }

  std::vector<std::string> shown;
  std::vector<std::string> details_shown;
  std::vector<std::string> buttons_shown;
  bool press_folder_button = false;
  std::deque<bool> questions;
  std::deque<QString> inputs;
  std::deque<OpenFilesAnswer> open_files;
  std::deque<QString> folders;
  // Run while the box is up, on the user-interface thread.
  std::function<void(const QString&)> on_message;
  std::function<void(const QString&)> on_error;

 private:
  template <class T>
  static T Next(std::deque<T>& answers, T otherwise) {
    if (answers.empty()) return otherwise;
    T answer = answers.front();
    answers.pop_front();
    return answer;
  }
};

class FakeShell : public Shell {
 public:
  bool OpenUrl(const QUrl& url) override {
    opened.push_back(url.toString().toStdString());
    return true;
  }
  std::vector<std::string> opened;
};

// Copies one of the files the build places beside the executables into `app_folder`.
inline void ShipBesideProgram(const QString& name, const QString& app_folder) {
  const QString from = QCoreApplication::applicationDirPath() + QLatin1Char('/') + name;
  const QString to = app_folder + QLatin1Char('/') + name;
  QDir().mkpath(QFileInfo(to).absolutePath());
  ASSERT_TRUE(QFile::copy(from, to)) << from.toStdString();
}

}  // namespace calvenor::testing
