#include <gtest/gtest.h>

#include <QApplication>

// The window's tests need a QApplication. They always run headless, also when CTest lists them
// from a shell that has no display and no platform chosen.
int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
