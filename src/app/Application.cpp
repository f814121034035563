#include "app/Application.h"

#include <cstdio>

#include "app/Form1.h"
#include "app/SettingsStore.h"
#include "app/WindowArguments.h"
#include "base/Publisher.h"

namespace calvenor {

int RunCalvenor(QApplication& application) {
  QCoreApplication::setOrganizationName(QString::fromLatin1(kSettingsOrganisation));
  QCoreApplication::setApplicationName(QString::fromLatin1(kSettingsApplication));
  QGuiApplication::setDesktopFileName(QString::fromLatin1(kDesktopFileName));
  // Qt has taken its own options out of the arguments by now.
  QStringList arguments = QCoreApplication::arguments();
  arguments.removeFirst();
  const WindowArguments parsed = ParseWindowArguments(arguments);
  if (const std::optional<int> code = AnswerWithoutWindow(parsed, stdout, stderr)) return *code;

  Form1 form;
  // Closing the window ends the program at once, whatever else is open.
  QObject::connect(&form, &Form1::Closed, &application, &QCoreApplication::quit,
                   Qt::QueuedConnection);
  form.Form_Load();
  form.AddStartPaths(parsed.paths);
  form.ShowCentred();
  return application.exec();
}

}  // namespace calvenor
