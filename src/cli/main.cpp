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
  std::signal(SIGINT, StopOnSignal);
  std::signal(SIGTERM, StopOnSignal);
  // A reader of standard output that goes away is seen as a failed write (EPIPE), which ends
  // the join quietly with status 141.
  std::signal(SIGPIPE, SIG_IGN);
  QStringList args = QCoreApplication::arguments();
  args.removeFirst();
  return calvenor::RunCli(args, stdout, stderr);
}
