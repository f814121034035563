#pragma once

#include <string_view>

#include "join/LineScanner.h"

namespace calvenor {

// The field delimiter of a record: the most frequent of comma, semicolon, tab and '|' outside
// quoted fields (comma on a tie or when there is none), and how many fields it makes.
struct FieldLayout {
  char delimiter = ',';
  int fields = 1;
};
FieldLayout SniffFieldLayout(std::string_view record);

}  // namespace calvenor
