/*
 * Builds the text of the error box from a report, and turns CR-based line breaks into LF.
 */
#include "base/ErrorReport.h"

#include "base/Publisher.h"

namespace calvenor {

QString ErrorReportText(const ErrorReport& report) {
  // location_tag ends in a space, so "at line" follows it directly; the two CRs open a blank line
  // before the support line.
  return report.description + QStringLiteral("\r\n") + report.location_tag +
         QStringLiteral("at line ") + QString::number(report.step) + QStringLiteral("\r\r") +
         QStringLiteral("Please email screenshot of this message to ") +
         QString::fromLatin1(kSupportEmail);
}

QString PlainLineBreaks(QString text) {
  // CR LF is replaced first; otherwise each of its CRs would also become an LF, giving two breaks.
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  return text;
}

}  // namespace calvenor
