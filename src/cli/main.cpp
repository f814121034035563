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
  QStringList args = QCoreApplication::arguments();
  args.removeFirst();
  return calvenor::RunCli(args, stdout, stderr);
}
