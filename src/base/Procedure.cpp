#include "base/Procedure.h"

namespace calvenor {

void Procedure::Report(const QString& description) {
  ++failures_;
  host_.ReportError(ErrorReport{description, location_tag_, step_});
}

void Procedure::Checkpoint() {
  if (!host_.Checkpoint()) throw Cancelled{};
}

}  // namespace calvenor
