#pragma once

#include "base/FileHandle.h"
#include "join/Encoding.h"
#include "join/LineScanner.h"

namespace calvenor {

// True when `file` is a classic Mac file: its first line end is a lone CR and it holds no LF at
// all. A regular file is scanned to its end for an LF, but only when its first line end is a
// lone CR; a stream is judged by what its writer has sent so far (at least its first line end).
// The file's position is left where it was.
bool HasClassicMacLineEnds(FileHandle& file, const SniffedEncoding& sniffed);

}  // namespace calvenor
