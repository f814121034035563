#pragma once

#include <functional>

#include "commands/Dialogs.h"

namespace calvenor {

// On one start in a hundred the program opens the publisher's home page: a whole number from 1
// to 100 is drawn with equal chances, and the page opens when it is this one.
inline constexpr int kHomePageDraw = 7;

// A number from 1 to 100: the integer part of a uniform value in [0, 1) times 100, plus 1,
// from a generator started from the time of day.
int DrawOneToHundred();

// Opens the home page through `shell` when `draw` is kHomePageDraw; the outcome is ignored.
void HomePageVisit(Shell& shell, int draw);

}  // namespace calvenor
