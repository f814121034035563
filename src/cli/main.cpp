#include <signal.h>

#include <QCoreApplication>
#include <cstdio>

#include "base/OpenFileLimit.h"
#include "base/StandardDescriptors.h"
#include "cli/CliHost.h"
#include "cli/CliRunner.h"

extern "C" void StopOnSignal(int) { calvenor::CliHost::RequestStop(); }

namespace {

// The first Ctrl-C (or SIGTERM) asks the join to stop at its next checkpoint and puts the
// default action back, so that a second one ends the program at once, even when it is stuck in
// a read that never returns.
void StopOnFirstSignal(int signal_number) {
  struct sigaction action {};
  action.sa_handler = StopOnSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART | SA_RESETHAND;
  sigaction(signal_number, &action, nullptr);
}

}  // namespace

int main(int argc, char** argv) {
  calvenor::ReopenClosedStandardDescriptors();
  calvenor::RaiseOpenFileLimit();
  QCoreApplication app(argc, argv);
  // A reader of standard output that goes away is seen as a failed write (EPIPE), which ends
  // the join quietly with status 141.
  ::signal(SIGPIPE, SIG_IGN);
  StopOnFirstSignal(SIGINT);
  StopOnFirstSignal(SIGTERM);
  QStringList args = QCoreApplication::arguments();
  args.removeFirst();
  return calvenor::RunCli(args, stdout, stderr);
}
