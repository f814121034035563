#pragma once

#include <QString>
#include <QWidget>

namespace calvenor {

// How many characters a tooltip line holds at most: a line that the eye takes in at once, so a
// tooltip stays a small box beside the pointer instead of a band across the screen.
inline constexpr int kToolTipLineLength = 48;

// Breaks `text` into lines of at most `line_length` characters at its spaces (a single word that
// is longer keeps its own line). Line breaks already in the text stay.
QString WrapToolTip(const QString& text, int line_length = kToolTipLineLength);

// Shows the tooltips of `window`'s controls wrapped by WrapToolTip, beside the pointer. The
// controls keep their tooltip texts as set; only the showing changes. Lives as long as `window`.
void WrapToolTipsOf(QWidget& window);

}  // namespace calvenor
