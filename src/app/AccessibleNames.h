#pragma once

#include <QWidget>

namespace calvenor {

// Gives every control of the main window an accessible name and description that say what it
// is for, so that a screen reader reads "Choose output folder" rather than "...", and the two
// text boxes and the list are announced by purpose. Captions, tooltips and positions stay as
// they are; the frames' titles label the controls inside them.
void NameControls(QWidget& window);

}  // namespace calvenor
