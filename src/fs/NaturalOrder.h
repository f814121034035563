#pragma once

#include <QString>

// The listing order of names where the platform gives none: natural order as file managers
// show it. Letter case is ignored, runs of digits compare as numbers ("part2" before "part10"),
// and names that still tie are ordered by their exact characters, so the order is total.
namespace calvenor {

// Negative, zero or positive as `a` sorts before, equal to or after `b`; zero only for equal
// texts.
int NaturalCompare(const QString& a, const QString& b);

inline bool NaturalLess(const QString& a, const QString& b) { return NaturalCompare(a, b) < 0; }

}  // namespace calvenor
