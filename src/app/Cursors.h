#pragma once

#include <QCursor>
#include <QString>

namespace calvenor {

// Loads a Windows cursor file (.cur) or icon file (.ico) as a mouse pointer, read with Qt's
// ICO image reader. A cursor file names its own hot spot; an icon's hot spot is its centre.
// Throws StepFailure when the file cannot be read as an image.
QCursor LoadCursorFile(const QString& path);

}  // namespace calvenor
