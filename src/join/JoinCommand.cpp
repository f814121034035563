#include "join/JoinCommand.h"

namespace calvenor {

JoinResult JoinCommand::StartJoining(JoinHost&) { return {}; }

QString OutputListedMessage(const QString& output_path) { return output_path; }

}  // namespace calvenor
