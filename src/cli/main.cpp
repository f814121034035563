#include <QCoreApplication>
#include <cstdio>

#include "cli/CliRunner.h"

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QStringList args = QCoreApplication::arguments();
  args.removeFirst();
  return calvenor::RunCli(args, stdout, stderr);
}
