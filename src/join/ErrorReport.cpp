/*
 * Builds the error box's text and carries out Procedure's reporting and checkpoints: each report
 * is counted before the host shows it, and a refused checkpoint unwinds the command by throwing
 * Cancelled.
 */
#include "join/ErrorReport.h"

#include "join/Publisher.h"

namespace calvenor {

QString ErrorReportText(const ErrorReport& report) {
  return report.description + QStringLiteral("\r\n") + report.location_tag +
         QStringLiteral("at line ") + QString::number(report.step) + QStringLiteral("\r\r") +
         QStringLiteral("Please email screenshot of this message to ") +
         QString::fromLatin1(kSupportEmail);
}

void Procedure::Report(const QString& description) {
  ++failures_;
  host_.ReportError(ErrorReport{description, location_tag_, step_});
}

void Procedure::Checkpoint() {
  if (!host_.Checkpoint()) throw Cancelled{};
}

}  // namespace calvenor
