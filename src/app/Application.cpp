#include "app/Application.h"

#include "app/Form1.h"
#include "app/SettingsStore.h"
#include "base/Publisher.h"

namespace calvenor {

int RunCalvenor(QApplication& application) {
  QCoreApplication::setOrganizationName(QString::fromLatin1(kSettingsOrganisation));
  QCoreApplication::setApplicationName(QString::fromLatin1(kSettingsApplication));
  Form1 form;
  // Closing the window ends the program at once, whatever else is open.
  QObject::connect(&form, &Form1::Closed, &application, &QCoreApplication::quit,
                   Qt::QueuedConnection);
  form.Form_Load();
  form.ShowCentred();
  return application.exec();
}

}  // namespace calvenor
