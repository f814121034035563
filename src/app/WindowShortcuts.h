#pragma once

#include <QString>
#include <QWidget>

namespace calvenor {

// The main window's keyboard shortcuts. Each button shortcut presses its push button, so it runs
// exactly the button's command under the button's rules (busy state, a join already running).
// They work wherever the focus is in the window, also in the two text boxes.
//   F1 Help, Ctrl+O Add CSV File(s), Ctrl+Shift+O Add All, Ctrl+Return Start Joining,
//   Ctrl+Up / Ctrl+Down Move Up / Move Down.
// Delete in the list removes the selected entry (the list handles that key itself); undo, redo
// and quit are the window's own (Form1) and are listed here for the Help message.
void AddShortcuts(QWidget& window);

// The keys as the Help message lists them: a heading, then one "keys: what" line each, with
// "\r\n" between lines.
QString ShortcutList();

// The keys that press the push button named `button`, as the Help message shows them, or the
// empty text when none do.
QString ShortcutKeysOf(const QString& button);

}  // namespace calvenor
