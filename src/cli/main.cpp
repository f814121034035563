#include <QCoreApplication>
#include <csignal>
#include <cstdio>

#include "cli/CliHost.h"
#include "cli/CliRunner.h"
#include "join/HorizontalJoin.h"

extern "C" void StopOnSignal(int) { calvenor::CliHost::RequestStop(); }

int main(int argc, char** argv) {
  calvenor::RaiseOpenFileLimit();
  QCoreApplication app(argc, argv);
  // A closed pipe on standard output shows as a failed write (EPIPE), which ends the join.
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGINT, StopOnSignal);
  std::signal(SIGTERM, StopOnSignal);
  QStringList args = QCoreApplication::arguments();
  args.removeFirst();
  return calvenor::RunCli(args, stdout, stderr);
}
