#pragma once

#include <QApplication>

namespace calvenor {

// Names the program for the settings store, loads and shows the main window, and runs the
// event loop until the window closes. Returns the program's exit code.
int RunCalvenor(QApplication& application);

}  // namespace calvenor
