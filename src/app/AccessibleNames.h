#pragma once

#include <QWidget>

namespace calvenor {

// Gives every control of the main window an accessible name and description that say what it
// is for, so that a screen reader reads "Choose output folder" rather than "...", and the two
// text boxes and the list are announced by purpose. A button's description names its shortcut.
// Controls without a tooltip show their description as one (frames and the progress bar need
// none); captions and positions stay as they are.
void NameControls(QWidget& window);

}  // namespace calvenor
