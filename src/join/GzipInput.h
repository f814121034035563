#pragma once

#include <memory>

#include "base/FileHandle.h"

namespace calvenor {

// True when `first` (the first bytes of a file, `size` of them) start as gzip data does.
bool LooksGzip(const unsigned char* first, std::size_t size);

// A filter that reads gzip data (one member or several, one after another) as the text it
// holds. Damaged or cut data is a read failure of `path`.
std::unique_ptr<ReadFilter> MakeGzipFilter(const QString& path);

}  // namespace calvenor
