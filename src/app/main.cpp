#include <QApplication>

#include "app/Application.h"
#include "join/HorizontalJoin.h"

int main(int argc, char* argv[]) {
  calvenor::RaiseOpenFileLimit();
  QApplication application(argc, argv);
  return calvenor::RunCalvenor(application);
}
