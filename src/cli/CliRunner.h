#pragma once

#include <QStringList>
#include <cstdio>

namespace calvenor {

// Runs calvenor-join with `args` (without the program name), writing to `out` and `err`.
// Returns the exit status: 0 joined without failures, 1 failures were reported, 2 refused or
// wrong arguments, 130 stopped by an interrupt before the end, 141 the reader of standard
// output went away.
int RunCli(const QStringList& args, std::FILE* out, std::FILE* err);

}  // namespace calvenor
