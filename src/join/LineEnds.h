#pragma once

#include <cstddef>
#include <vector>

namespace calvenor {

// Counts the LF bytes of `data` and records the offsets of those not preceded by CR (the lines
// whose terminator must be widened to CR LF). `previous` is the byte before `data`, or 0.
std::size_t ScanLineEnds(const char* data, std::size_t size, char previous,
                         std::vector<std::size_t>& lone_lf);

}  // namespace calvenor
