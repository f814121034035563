#pragma once

#include <QString>
#include <QWidget>

namespace calvenor {

// The main window's keyboard shortcuts. Each one presses its push button, so it runs exactly
// the button's command under the button's rules (busy state, a join already running). They
// work wherever the focus is in the window, also in the two text boxes.
//   F1 Help, Ctrl+O Add CSV File(s), Ctrl+Shift+O Add All, Ctrl+Return Start Joining,
//   Ctrl+Up / Ctrl+Down Move Up / Move Down, Ctrl+Shift+Delete Clear List.
// Delete in the list removes the selected entry; the list handles that key itself.
void AddShortcuts(QWidget& window);

// The keys as the Help message lists them: a heading, then one "keys: what" line each, with
// "\r\n" between lines.
QString ShortcutList();

}  // namespace calvenor
