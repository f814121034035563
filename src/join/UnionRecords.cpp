#include "join/UnionRecords.h"

#include <algorithm>
#include <cstring>

#include "join/ClassicMac.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace calvenor {

namespace {

constexpr std::size_t kBlock = 16;

int CountBits(unsigned bits) {
  int count = 0;
  for (; bits != 0; bits &= bits - 1) ++count;
  return count;
}

}  // namespace

UnionRecordReader::UnionRecordReader(FileHandle file, Encoding encoding, std::int64_t start,
                                     bool cr_lines, std::size_t read_size)
    : file_(std::move(file)),
      cr_lines_(cr_lines),
      buffer_(std::max<std::size_t>(read_size, kBlock) + kBlock) {
  if (start > 0) file_.SkipTo(start);
  if (Utf8Transcoder::Converts(encoding)) transcoder_.emplace(encoding);
}

bool UnionRecordReader::ReadMore() {
  if (eof_) return false;
  if (start_ > 0) {
    std::memmove(buffer_.data(), buffer_.data() + start_, end_ - start_);
    end_ -= start_;
    start_ = 0;
  }
  const std::size_t capacity = buffer_.size() - kBlock;
  // A record longer than the buffer grows it: a record is handed out whole.
  if (end_ == capacity) buffer_.resize(2 * capacity + kBlock);
  char* const at = buffer_.data() + end_;
  const std::size_t room = buffer_.size() - kBlock - end_;
  const std::size_t got = transcoder_ ? transcoder_->Read(file_, at, room) : file_.Read(at, room);
  if (got == 0) {
    eof_ = true;
    return false;
  }
  if (cr_lines_) CrToLf(at, got);
  end_ += got;
  return true;
}

bool UnionRecordReader::FindEnd() {
  const char* const data = buffer_.data() + start_;
  const std::size_t size = end_ - start_;
  if (!quoted_) {
    // Locals, not members, in the loop: the data is bytes, which the compiler must assume may
    // alias the members.
    std::size_t at = scanned_;
    std::size_t commas = commas_;
#if defined(__SSE2__)
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i quote = _mm_set1_epi8('"');
    const __m128i comma = _mm_set1_epi8(',');
    // Blocks may reach past the data into the room kept after it; their bits there are masked.
    for (; at < size; at += kBlock) {
      const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + at));
      const std::size_t left = size - at;
      const unsigned valid = left >= kBlock ? 0xFFFFu : (1u << left) - 1;
      const unsigned lfs =
          static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, lf))) & valid;
      const unsigned quotes =
          static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, quote))) & valid;
      const unsigned before_lf = (lfs & (0u - lfs)) - 1;  // the bits below the first LF, or all
      const unsigned block_commas =
          static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, comma))) & before_lf;
      if ((quotes & before_lf) != 0) {
        quoted_ = true;  // a quote before the record's end: the record rules decide
        break;
      }
      commas += static_cast<std::size_t>(CountBits(block_commas & valid));
      if (lfs != 0) {
        found_end_ = at + static_cast<std::size_t>(__builtin_ctz(lfs));
        commas_ = commas;
        return true;
      }
    }
#else
    for (; at < size; ++at) {
      const char c = data[at];
      if (c == '"') {
        quoted_ = true;
        break;
      }
      if (c == '\n') {
        found_end_ = at;
        commas_ = commas;
        return true;
      }
      if (c == ',') ++commas;
    }
#endif
    commas_ = commas;
    if (!quoted_) {
      scanned_ = size;
      return false;
    }
    scanner_ = RecordScanner();
    scanned_ = 0;
  }
  const std::size_t end = scanned_ + scanner_.FindEnd(data + scanned_, size - scanned_);
  if (end == size) {
    scanned_ = size;
    return false;
  }
  found_end_ = end;
  return true;
}

bool UnionRecordReader::Next(std::string_view& record, std::size_t& commas) {
  for (;;) {
    if (start_ < end_ && FindEnd()) break;
    if (ReadMore()) continue;
    if (start_ == end_) return false;
    // The last record, without a terminator: a CR at its end is text, an open quote is closed.
    std::size_t size = end_ - start_;
    if (quoted_ && scanner_.InQuotes()) {
      buffer_[end_] = '"';  // the room after the data holds it
      ++size;
      unclosed_ = true;
    }
    record = std::string_view(buffer_.data() + start_, size);
    commas = quoted_ ? std::string_view::npos : commas_;
    start_ = end_;
    return true;
  }
  std::size_t size = found_end_;
  if (size > 0 && buffer_[start_ + size - 1] == '\r') --size;
  record = std::string_view(buffer_.data() + start_, size);
  commas = quoted_ ? std::string_view::npos : commas_;
  start_ += found_end_ + 1;
  scanned_ = 0;
  commas_ = 0;
  quoted_ = false;
  return true;
}

}  // namespace calvenor
