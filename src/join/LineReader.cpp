/*
 * Hands out the lines of a file in one of two ways: as views into a single read buffer (NextView,
 * CopyLine), or appended in pieces after HasLine answers true (AppendLine). Raw mode scans UTF-8
 * bytes taken straight from the file or from a transcoder, and keeps a sentinel LF just after end_
 * so that searches stop without bounds checks. Other modes decode into the UTF-16 units_ and
 * re-encode each line into the output form. Framed mode ignores lines and copies length-prefixed
 * rows. pos_ and end_ index whichever of bytes_ or units_ is in use.
 */
#include "join/LineReader.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

#include "base/Failures.h"

namespace calvenor {

LineReader::LineReader(FileHandle file, Encoding encoding, std::int64_t start, OutputForm form,
                       Options options)
    : file_(std::move(file)),
      raw_(options.framed || form == OutputForm::kUtf8),
      views_(raw_ && !options.records && !options.framed),
      options_(options),
      decoder_(encoding),
      encoder_(form),
      bytes_(std::max<std::size_t>(options.buffer_size, 1) + kLineFeedSearchPadding),
      capacity_(std::max<std::size_t>(options.buffer_size, 1)),
      lines_(options.records) {
  // NextView can run before any read: with end_ at 0 its search stops at this LF, which equals
  // bytes_ + end_, so the first call goes through NextViewAfterRead and reads.
  bytes_[0] = '\n';  // the sentinel after no data
  if (start > 0) file_.SkipTo(start);
  // Without a transcoder, raw mode reads the file's bytes as they are, and non-raw mode decodes
  // them in Refill.
  if (!options.framed && form == OutputForm::kUtf8 && Utf8Transcoder::Converts(encoding)) {
    transcoder_.emplace(encoding);
  }
}

std::size_t LineReader::ReadMore() {
  const std::size_t got = transcoder_
                              ? transcoder_->Read(file_, bytes_.data() + end_, capacity_ - end_)
                              : file_.Read(bytes_.data() + end_, capacity_ - end_);
  if (options_.cr_lines) CrToLf(bytes_.data() + end_, got);
  if (got == 0) eof_ = true;
  if (got > 0) any_line_ = true;
  end_ += got;
  // The padding beyond capacity_ leaves room for this sentinel even when end_ equals capacity_.
  bytes_[end_] = '\n';
  return got;
}

LineReader::View LineReader::NextViewAfterRead(const char*& data, std::size_t& size) {
  for (;;) {
    if (eof_) {
      if (pos_ < end_) {  // a last line without terminator; a CR at its end is text
        data = bytes_.data() + pos_;
        size = end_ - pos_;
        pos_ = end_;
        any_line_ = true;
        return View::kLine;
      }
      // Any byte read sets any_line_, so the empty line comes only from a file with no bytes after
      // start.
      if (any_line_ || !options_.empty_is_one_line) return View::kEnd;
      any_line_ = true;  // an empty file is one empty line
      data = bytes_.data();
      size = 0;
      return View::kLine;
    }
    // If the search fails with pos_ at 0 and the buffer full, moving bytes frees no room, so the
    // caller must fall back to AppendLine.
    if (pos_ == 0 && end_ == capacity_) return View::kSlow;  // longer than the buffer
    const std::size_t kept = end_ - pos_;
    // Shifting the unfinished line to the front frees capacity_ - kept bytes behind it for
    // ReadMore.
    std::memmove(bytes_.data(), bytes_.data() + pos_, kept);
    pos_ = 0;
    end_ = kept;
    bytes_[end_] = '\n';
    ReadMore();
    // The kept bytes were already searched and hold no LF. If nothing was read, the search hits
    // the sentinel at once and the loop reaches the eof branch.
    const char* lf = FindLineFeed(bytes_.data() + kept);
    if (lf != bytes_.data() + end_) {
      TakeView(bytes_.data(), lf, data, size);
      return View::kLine;
    }
  }
}

void LineReader::CloseFrame(ByteBuffer& out, std::size_t at, bool last_of_row) {
  std::uint64_t length = out.size() - at - kFrameHeaderSize;
  // For example, a 300-byte payload (0x12C) is written as 0x2C, 0x01 and six zero bytes; byte 8
  // then holds the last-of-row flag.
  for (std::size_t i = 0; i < 8; ++i, length >>= 8) out[at + i] = static_cast<char>(length & 0xFF);
  out[at + 8] = last_of_row ? 1 : 0;
}

bool LineReader::TakeBytes(char* to, std::size_t count) {
  std::size_t taken = 0;
  while (taken < count) {
    if (pos_ >= end_ && !Refill()) {
      // A clean end before the first byte means there are no more rows; an end partway through
      // throws.
      if (taken == 0) return false;
      throw StepFailure(QStringLiteral("Cannot read ") + file_.path() +
                        QStringLiteral(": the file ends inside a row"));
    }
    const std::size_t part = std::min(count - taken, end_ - pos_);
    std::memcpy(to + taken, bytes_.data() + pos_, part);
    pos_ += part;
    taken += part;
  }
  return true;
}

bool LineReader::ReadFrameHeader() {
  unsigned char header[kFrameHeaderSize];
  if (!TakeBytes(reinterpret_cast<char*>(header), sizeof header)) return false;
  frame_left_ = 0;
  // Rebuilds the length from byte 7 down to byte 0, undoing CloseFrame's little-endian order.
  for (std::size_t i = 8; i-- > 0;) frame_left_ = (frame_left_ << 8) | header[i];
  frame_last_ = header[8] != 0;
  frame_ready_ = true;
  return true;
}

template <class Out>
void LineReader::AppendFramed(Out& out) {
  for (;;) {
    while (frame_left_ > 0) {
      if (pos_ >= end_ && !Refill()) {
        throw StepFailure(QStringLiteral("Cannot read ") + file_.path() +
                          QStringLiteral(": the file ends inside a row"));
      }
      const std::size_t part =
          static_cast<std::size_t>(std::min<std::uint64_t>(frame_left_, end_ - pos_));
      out.append(bytes_.data() + pos_, part);
      pos_ += part;
      frame_left_ -= part;
      if (spill_ && out.size() >= spill_limit_) spill_();
    }
    frame_ready_ = false;
    // A row may span several frames, so a missing header between them means a truncated row, not
    // the end of the rows.
    if (frame_last_) return;
    if (!ReadFrameHeader()) {
      throw StepFailure(QStringLiteral("Cannot read ") + file_.path() +
                        QStringLiteral(": the file ends inside a row"));
    }
  }
}

bool LineReader::Refill() {
  if (eof_) return false;
  for (;;) {
    if (raw_) {
      // Refill runs only once pos_ reaches end_, so restarting at index 0 loses no unread bytes.
      pos_ = 0;
      end_ = 0;
      return ReadMore() > 0;
    }
    const std::size_t got = file_.Read(bytes_.data(), capacity_);
    units_.clear();
    if (got == 0) {
      eof_ = true;
      // At the end of the file the decoder may still hold units, and Finish hands them out.
      decoder_.Finish(units_);
    } else {
      decoder_.Decode(std::string_view(bytes_.data(), got), units_);
    }
    pos_ = 0;
    end_ = units_.size();
    if (options_.cr_lines) CrToLf(units_.data(), end_);
    if (end_ > 0) return true;
    // A read that yields no units yet loops to read again rather than report the end.
    if (eof_) return false;
  }
}

bool LineReader::HasLine() {
  // frame_ready_ keeps a header that an earlier HasLine already read from being read a second
  // time.
  if (options_.framed) return frame_ready_ || ReadFrameHeader();
  if (pos_ < end_ || Refill()) return true;
  // An empty file still holds one (empty) line when the caller asks for it.
  return !any_line_ && options_.empty_is_one_line;
}

template <class Out>
void LineReader::Emit(const char16_t* data, std::size_t count, Out& out) {
  if constexpr (std::is_same_v<Out, std::string>) {
    encoder_.Encode(data, count, out);
  } else {
    // For a ByteBuffer, the encoder writes into the encoded_ string, which is then appended.
    encoded_.clear();
    encoder_.Encode(data, count, encoded_);
    out.append(encoded_);
  }
}

template <class Out>
void LineReader::FlushEncoder(Out& out) {
  if constexpr (std::is_same_v<Out, std::string>) {
    encoder_.Flush(out);
  } else {
    encoded_.clear();
    encoder_.Flush(encoded_);
    out.append(encoded_);
  }
}

template <class Unit, class Out>
void LineReader::AppendFrom(Out& out) {
  const Unit kCr = '\r';
  for (;;) {
    if (pos_ >= end_ && !Refill()) break;
    const Unit* start;
    if constexpr (sizeof(Unit) == 1) {
      start = bytes_.data() + pos_;
    } else {
      start = units_.data() + pos_;
    }
    const LineScanner::Piece piece = lines_.Take(start, end_ - pos_);
    // The CR held back from the previous piece was not followed by an LF, so it is text and comes
    // before this piece's content.
    if (piece.held_cr) Emit(&kCr, 1, out);
    Emit(start, piece.length, out);
    pos_ += piece.used;
    if (piece.ended) return;
    // The line goes on past this buffer.
    if (spill_ && out.size() >= spill_limit_) spill_();
  }
  if (lines_.TakeHeldCrAtEnd()) Emit(&kCr, 1, out);  // a CR at the very end of the file is text
  // A quote left open at the end of the file is closed there, so that the rest of the row (or
  // of the output) is not taken into the file's last field.
  if (lines_.InQuotes()) {
    const Unit kQuote = '"';
    Emit(&kQuote, 1, out);
  }
}

template <class Out>
void LineReader::AppendLine(Out& out) {
  // Once a line has been taken, HasLine no longer offers the empty-file line.
  any_line_ = true;
  if (options_.framed) {
    AppendFramed(out);
  } else if (raw_) {
    AppendFrom<char>(out);
  } else {
    AppendFrom<char16_t>(out);
    FlushEncoder(out);
  }
}

template void LineReader::AppendLine(std::string& out);
template void LineReader::AppendLine(ByteBuffer& out);

}  // namespace calvenor
