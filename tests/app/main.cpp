#include <gtest/gtest.h>

#include <QApplication>
#include <QTemporaryDir>

// The window's tests need a QApplication. They always run headless, also when CTest lists them
// from a shell that has no display and no platform chosen, and the user's own configuration
// folder is replaced by a temporary one, so no test can reach the user's settings store.
int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QTemporaryDir config;
  if (!config.isValid()) return 2;
  qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
  QApplication application(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
