/*
 * Runs the tool in-process with both streams sent to temporary files, then rewinds, reads and
 * closes each one, so a test gets the exit status and the printed text as plain strings.
 */
#pragma once

#include <QStringList>
#include <cstdio>
#include <string>

#include "cli/CliRunner.h"

namespace calvenor::testing {

// What one in-process run of calvenor-join printed, and its exit status.
struct CliRun {
  int status;
  std::string out;
  std::string err;
};

inline std::string DrainAndClose(std::FILE* file) {
  // The run leaves the file position at the end of what it wrote, so reading has to start over
  // from the first byte.
  std::rewind(file);
  std::string text;
  char buffer[4096];
  std::size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, got);
  std::fclose(file);
  return text;
}

inline CliRun RunTool(const QStringList& args) {
  std::FILE* out = std::tmpfile();
  std::FILE* err = std::tmpfile();
  const int status = RunCli(args, out, err);
  return CliRun{status, DrainAndClose(out), DrainAndClose(err)};
}

}  // namespace calvenor::testing
