#include <QCoreApplication>
#include <csignal>
#include <cstdio>

#include "cli/CliHost.h"
#include "cli/CliRunner.h"

extern "C" void StopOnSignal(int) { calvenor::CliHost::RequestStop(); }

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  std::signal(SIGINT, StopOnSignal);
  std::signal(SIGTERM, StopOnSignal);
  // A reader of standard output that goes away is seen as EPIPE, so that the join can end
  // quietly with status 141 and remove its temporary files.
  std::signal(SIGPIPE, SIG_IGN);
  QStringList args = QCoreApplication::arguments();
  args.removeFirst();
  return calvenor::RunCli(args, stdout, stderr);
}
