#pragma once

#include <QMargins>
#include <QRect>
#include <QSize>

namespace calvenor {

// Where the window goes on a screen and how big its client area is, in the screen's logical
// pixels (Qt scales them by the device pixel ratio, so the design size stays the design size on a
// HiDPI screen).
struct WindowFit {
  QRect client;           // the window's client area, on the screen
  bool scrolled = false;  // the design does not fit: the content scrolls
};

// Places a window whose content has the fixed `design` size in the screen's `available` area.
// `frame` is what the window manager adds around the client area (title bar, borders) and
// `scroll_bar` the width of a scroll bar. The window keeps the design size when it fits with its
// frame, centred on the area; otherwise it takes the largest size that fits, with room for the
// scroll bars its content then needs, and is placed so that its frame lies inside the area,
// centred along each side that leaves room.
WindowFit FitToScreen(QSize design, const QRect& available, const QMargins& frame, int scroll_bar);

}  // namespace calvenor
