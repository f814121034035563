#pragma once

#include <QApplication>

namespace calvenor {

// The name the desktop entry and the window share (calvenor.desktop).
inline constexpr char kDesktopFileName[] = "calvenor";

// Names the program for the settings store and the desktop, reads the command line (an unknown
// option ends the program with exit code 2 before the window opens), loads the main window
// with the paths of the command line in its list, shows it and runs the event loop until the
// window closes. Returns the program's exit code.
int RunCalvenor(QApplication& application);

}  // namespace calvenor
