#include "base/ErrorReport.h"

#include "base/Publisher.h"

namespace calvenor {

QString ErrorReportText(const ErrorReport& report) {
  return report.description + QStringLiteral("\r\n") + report.location_tag +
         QStringLiteral("at line ") + QString::number(report.step) + QStringLiteral("\r\r") +
         QStringLiteral("Please email screenshot of this message to ") +
         QString::fromLatin1(kSupportEmail);
}

}  // namespace calvenor
