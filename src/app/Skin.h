#pragma once

#include <QString>
#include <QWidget>

namespace calvenor {

// Where the skin lies below the program's folder: a Qt style sheet.
inline constexpr char kSkinFile[] = "/x/o.cjs";
// The prefix under which the sheet names the pictures that lie beside it ("skin:up.png").
inline constexpr char kSkinSearchPrefix[] = "skin";

// The window's own colours when no skin is present: a white background for the window, its
// frames and its option buttons, with black captions (grey when disabled) whatever the style.
void ApplyDesignColours(QWidget& window);

// Applies the skin at `skin_path` when it is an ordinary, readable file: the window, its frames,
// option buttons, check boxes and labels take the button-face colour, then the style sheet is
// applied to the window; their captions take the button-text colour that goes with it. Returns
// false, changing nothing, when there is no such file. Throws
// StepFailure when the file is there but cannot be read.
bool ApplySkin(QWidget& window, const QString& skin_path);

}  // namespace calvenor
