/*
 * Works out where a window goes and how big its client area is, from its fixed design size, the
 * screen's available area, the frame the window manager adds and a scroll bar width. It is one
 * function with no shared state.
 */
#include "app/ScreenFit.h"

#include <algorithm>

namespace calvenor {

WindowFit FitToScreen(QSize design, const QRect& available, const QMargins& frame, int scroll_bar) {
  const QSize room(std::max(available.width() - frame.left() - frame.right(), 1),
                   std::max(available.height() - frame.top() - frame.bottom(), 1));
  // A scroll bar along one side takes room from the other direction, which may then need a
  // scroll bar of its own.
  bool across = design.width() > room.width();
  bool down = design.height() > room.height();
  QSize wanted = design;
  // Two passes settle the scroll bars. For example, with a design of 800x600, room of 780x700 and
  // a 16-pixel bar, `across` is set, so the height grows to 616. That is still under 700, so
  // `down` stays off and the size becomes 780x616.
  for (int pass = 0; pass < 2; ++pass) {
    wanted = design;
    if (down) wanted.rwidth() += scroll_bar;
    if (across) wanted.rheight() += scroll_bar;
    across = across || wanted.width() > room.width();
    down = down || wanted.height() > room.height();
  }
  const QSize size = wanted.boundedTo(room);
  const int outer_width = size.width() + frame.left() + frame.right();
  const int outer_height = size.height() + frame.top() + frame.bottom();
  const int left = available.left() + std::max((available.width() - outer_width) / 2, 0);
  const int top = available.top() + std::max((available.height() - outer_height) / 2, 0);
  WindowFit fit;
  fit.client = QRect(QPoint(left + frame.left(), top + frame.top()), size);
  fit.scrolled = across || down;
  return fit;
}

}  // namespace calvenor
