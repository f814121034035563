#pragma once

#include <cstddef>
#include <optional>

namespace calvenor {

// Raises the process's soft limit of open files to its hard limit, so that a wide join rarely
// needs temporary files. Called once at program start; failures change nothing.
void RaiseOpenFileLimit();

// The soft limit of open files, or nothing when there is none or it cannot be read.
std::optional<std::size_t> OpenFileLimit();

// How many files the process holds open now (0 when that cannot be seen).
std::size_t OpenDescriptors();

}  // namespace calvenor
