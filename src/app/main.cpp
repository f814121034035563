#include <QApplication>
#include <cstdio>

#include "app/Application.h"
#include "app/WindowArguments.h"
#include "join/HorizontalJoin.h"

int main(int argc, char* argv[]) {
  // --help, --version and wrong arguments are answered before Qt starts, so they work without a
  // display: starting the window system first would end the program with Qt's own message.
  QStringList arguments;
  for (int i = 1; i < argc; ++i) arguments.append(QString::fromLocal8Bit(argv[i]));
  const calvenor::WindowArguments early = calvenor::ParseWindowArguments(arguments);
  if (early.action != calvenor::WindowArguments::Action::kRun) {
    return *calvenor::AnswerWithoutWindow(early, stdout, stderr);
  }
  calvenor::RaiseOpenFileLimit();
  QApplication application(argc, argv);
  return calvenor::RunCalvenor(application);
}
