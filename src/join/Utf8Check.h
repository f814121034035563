#pragma once

#include <cstddef>
#include <cstdint>

#include "base/FileHandle.h"

namespace calvenor {

// Checks that text is well-formed UTF-8 (no overlong forms, no surrogates, nothing past
// U+10FFFF), a piece at a time: a sequence cut by the end of a piece is finished by the next.
class Utf8Check {
 public:
  // False once a malformed sequence has been seen.
  bool Feed(const unsigned char* bytes, std::size_t count);
  // At the end of the text: false when a sequence was left unfinished.
  bool Finish() const { return valid_ && need_ == 0; }

 private:
  bool valid_ = true;
  int need_ = 0;              // continuation bytes still due
  unsigned char low_ = 0x80;  // the range the next continuation byte must fall in
  unsigned char high_ = 0xBF;
};

// True when the bytes of `file` from `start` on are well-formed UTF-8; a stream is read to its
// end. Throws StepFailure when the file cannot be read.
bool FileIsUtf8(FileHandle& file, std::int64_t start);

}  // namespace calvenor
