#include "join/TextFiles.h"

#include <algorithm>
#include <iterator>

#include "join/ClassicMac.h"
#include "join/GzipInput.h"

namespace calvenor {

SniffedFile OpenTextFile(const QString& path, Encoding without_mark) {
  FileHandle file = FileHandle::Open(path, FileHandle::Mode::kRead);
  unsigned char mark[4] = {0, 0, 0, 0};
  std::size_t got = file.PeekStart(reinterpret_cast<char*>(mark), sizeof mark);
  // A gzip file, whatever its name, is read as the text it holds.
  if (LooksGzip(mark, got)) {
    file.SetReadFilter(MakeGzipFilter(path));
    std::fill(std::begin(mark), std::end(mark), 0);
    got = file.PeekStart(reinterpret_cast<char*>(mark), sizeof mark);
  }
  // A stream tells no size: what it gave of its first bytes is as good for the test.
  const std::int64_t size = file.seekable() ? file.size_at_open() : static_cast<std::int64_t>(got);
  SniffedEncoding sniffed = SniffEncoding(mark, size);
  // A mark decides for its own file; the declared encoding is for the files without one.
  if (sniffed.encoding == Encoding::kAnsi) sniffed.encoding = without_mark;
  sniffed.cr_lines = HasClassicMacLineEnds(file, sniffed);
  return SniffedFile{std::move(file), sniffed};
}

void TextFiles::SetFileClass(EncodingClass file_class) {
  file_is_unicode_ = file_class == EncodingClass::kUnicode;
}

EncodingClass TextFiles::OutputClass() const {
  return file_is_unicode_ ? EncodingClass::kUnicode : EncodingClass::kAnsi;
}

}  // namespace calvenor
