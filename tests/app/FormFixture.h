/*
 * Gives each form test a fresh main window wired to fakes. The constructor lays out a settings
 * file, an app folder and a desktop folder under the fixture's temporary folder. Services bundles
 * these with the fake dialogs and shell, and LoadForm builds the window and runs its load step.
 * Store and Stored write and read the same settings store the window is given. The static helpers
 * find controls by object name, read option states and list entries, and send mouse input to the
 * list's viewport.
 */
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QRadioButton>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/AppFakes.h"
#include "app/FileListView.h"
#include "app/Form1.h"
#include "app/SettingsStore.h"
#include "support/TestSupport.h"

namespace calvenor::testing {

// A main window with scripted dialogs and shell, a settings store in a temporary folder, and
// an application folder and desktop folder of its own.
class FormTest : public ::testing::Test {
 public:  // open to the helpers and case tables of the tests
  // Member order matters here: fixture_ is declared first, so it exists before the three paths are
  // built from it. desktop_ ends in a slash.
  FormTest()
      : settings_(fixture_.Path(QStringLiteral("config/Velmora/Calvenor.conf"))),
        app_folder_(fixture_.MakeFolder(QStringLiteral("app"))),
        desktop_(fixture_.MakeFolder(QStringLiteral("Desktop")) + QLatin1Char('/')) {}

  // Each call returns a fresh bundle. The desktop folder is a callback that reads desktop_ through
  // this, so the fixture must outlive any form built from it. The home-page draw always returns 1.
  Form1Services Services() {
    Form1Services services;
    services.settings = &settings_;
    services.dialogs = &dialogs_;
    services.shell = &shell_;
    services.app_folder = app_folder_;
    services.desktop_folder = [this] { return desktop_; };
    services.home_page_draw = [] { return 1; };
    return services;
  }

  std::unique_ptr<Form1> LoadForm() { return LoadForm(Services()); }
  // This overload is static so a test can alter a Services() bundle before building. Form_Load
  // runs before the form is returned, so callers always get a loaded window.
  static std::unique_ptr<Form1> LoadForm(Form1Services services) {
    auto form = std::make_unique<Form1>(std::move(services));
    form->Form_Load();
    return form;
  }

  void Store(const std::vector<std::pair<std::string, std::string>>& values) {
    for (const auto& [key, value] : values) {
      settings_.Write(QString::fromStdString(key), QString::fromStdString(value));
    }
  }
  // Passes <absent> as the read's fallback, so a test can compare against that text when a key was
  // never written.
  std::string Stored(const char* key) {
    return settings_.Read(QString::fromLatin1(key), QStringLiteral("<absent>")).toStdString();
  }

  // Throws instead of returning null, so a renamed or missing control fails the test at once
  // rather than crashing on a null pointer.
  template <class Widget>
  static Widget& Find(Form1& form, const char* name) {
    Widget* widget = form.findChild<Widget*>(QString::fromLatin1(name));
    if (widget == nullptr) throw std::runtime_error(std::string("no control ") + name);
    return *widget;
  }

  // Which of Option1 to Option5 are selected.
  static std::vector<bool> Options(Form1& form) {
    std::vector<bool> states;
    for (const char* name : {"Option1", "Option2", "Option3", "Option4", "Option5"}) {
      states.push_back(Find<QRadioButton>(form, name).isChecked());
    }
    return states;
  }

  // The middle of list entry `entry` (from 1), and a mouse event sent to the list there.
  static QPoint EntryCentre(FileListView& list, int entry) {
    // Entries count from 1, so entry 1 is model row 0. The point is in viewport coordinates, as
    // visualRect gives them.
    return list.visualRect(list.model()->index(entry - 1, 0)).center();
  }
  static void SendMouse(FileListView& list, QEvent::Type type, QPoint point,
                        Qt::MouseButtons buttons) {
    // The event goes to the viewport, where item views take mouse input. A move reports no changed
    // button, press and release report the left one, and buttons carries the held state.
    QWidget* viewport = list.viewport();
    QMouseEvent event(type, point, viewport->mapToGlobal(point),
                      type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons,
                      Qt::NoModifier);
    QApplication::sendEvent(viewport, &event);
  }

  static std::vector<std::string> Entries(Form1& form) {
    std::vector<std::string> entries;
    for (const QString& text : form.file_list().Entries()) entries.push_back(text.toStdString());
    return entries;
  }

  // Builds the full text an error box leaves in the fake dialog log. The tag sits straight before
  // "at line", so it must bring its own trailing space.
  static std::string Error(const char* tag, int line, const char* description) {
    return std::string("ErrorBox: ") + description + "\r\n" + tag + "at line " +
           std::to_string(line) + "\r\rPlease email screenshot of this message to " +
           "support@velmora.example";
  }

  Fixture fixture_;
  SettingsStore settings_;
  QString app_folder_;
  QString desktop_;
  FakeDialogs dialogs_;
  FakeShell shell_;
};

}  // namespace calvenor::testing
