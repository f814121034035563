#include "cli/CliRunner.h"

namespace calvenor {

int RunCli(const QStringList&, std::FILE*, std::FILE*) { return 0; }

}  // namespace calvenor
