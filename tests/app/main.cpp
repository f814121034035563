#include <gtest/gtest.h>

#include <QApplication>

// The window's tests need a QApplication; they run headless under the offscreen platform.
int main(int argc, char** argv) {
  QApplication application(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
