#include "app/DesktopFolder.h"

#include <QStandardPaths>

#include "base/ErrorReport.h"
#include "base/Failures.h"

namespace calvenor {

QString DesktopFolder() {
  const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
  if (desktop.isEmpty()) {
    throw StepFailure(QStringLiteral("Invalid procedure call or argument: no desktop folder"));
  }
  return desktop.endsWith(QLatin1Char('/')) ? desktop : desktop + QLatin1Char('/');
}

}  // namespace calvenor
