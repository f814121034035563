#include "join/LineReader.h"

#include <algorithm>
#include <cstring>

#include "base/Failures.h"
#include "join/ClassicMac.h"

namespace calvenor {

LineReader::LineReader(FileHandle file, Encoding encoding, std::int64_t start, OutputForm form,
                       Options options)
    : file_(std::move(file)),
      raw_(options.framed || (form == OutputForm::kUtf8 && (encoding == Encoding::kAnsi ||
                                                             encoding == Encoding::kUtf8Bom))),
      options_(options),
      decoder_(encoding),
      encoder_(form),
      bytes_(std::max<std::size_t>(options.buffer_size, 1)) {
  if (start > 0) file_.SkipTo(start);
}

void LineReader::CloseFrame(std::string& out, std::size_t at, bool last_of_row) {
  std::uint64_t length = out.size() - at - kFrameHeaderSize;
  for (std::size_t i = 0; i < 8; ++i, length >>= 8) out[at + i] = static_cast<char>(length & 0xFF);
  out[at + 8] = last_of_row ? 1 : 0;
}

bool LineReader::TakeBytes(char* to, std::size_t count) {
  std::size_t taken = 0;
  while (taken < count) {
    if (pos_ >= end_ && !Refill()) {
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
  for (std::size_t i = 8; i-- > 0;) frame_left_ = (frame_left_ << 8) | header[i];
  frame_last_ = header[8] != 0;
  frame_ready_ = true;
  return true;
}

void LineReader::AppendFramed(std::string& out) {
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
    const std::size_t got = file_.Read(bytes_.data(), bytes_.size());
    if (raw_) {
      pos_ = 0;
      end_ = got;
      if (options_.cr_lines) CrToLf(bytes_.data(), got);
      if (got == 0) eof_ = true;
      return got > 0;
    }
    units_.clear();
    if (got == 0) {
      eof_ = true;
      decoder_.Finish(units_);
    } else {
      decoder_.Decode(std::string_view(bytes_.data(), got), units_);
    }
    pos_ = 0;
    end_ = units_.size();
    if (options_.cr_lines) CrToLf(units_.data(), end_);
    if (end_ > 0) return true;
    if (eof_) return false;
  }
}

bool LineReader::HasLine() {
  if (options_.framed) return frame_ready_ || ReadFrameHeader();
  if (pos_ < end_ || Refill()) return true;
  // An empty file still holds one (empty) line when the caller asks for it.
  return !any_line_ && options_.empty_is_one_line;
}

void LineReader::Emit(const char* data, std::size_t count, std::string& out) {
  out.append(data, count);
}

void LineReader::Emit(const char16_t* data, std::size_t count, std::string& out) {
  encoder_.Encode(data, count, out);
}

template <class Unit>
void LineReader::AppendFrom(std::string& out) {
  const Unit kCr = '\r';
  for (;;) {
    if (pos_ >= end_ && !Refill()) break;
    const Unit* data;
    if constexpr (sizeof(Unit) == 1) {
      data = bytes_.data();
    } else {
      data = units_.data();
    }
    const Unit* start = data + pos_;
    const std::size_t available = end_ - pos_;
    const Unit* lf = nullptr;
    if (options_.records) {
      const std::size_t end = scanner_.FindEnd(start, available);
      if (end < available) lf = start + end;
    } else if constexpr (sizeof(Unit) == 1) {
      lf = static_cast<const Unit*>(std::memchr(start, '\n', available));
    } else {
      lf = std::find(start, start + available, Unit('\n'));
      if (lf == start + available) lf = nullptr;
    }
    if (lf != nullptr) {
      std::size_t length = static_cast<std::size_t>(lf - start);
      if (length == 0) {
        held_cr_ = false;  // the held CR and this LF make one terminator
      } else {
        if (held_cr_) Emit(&kCr, 1, out);
        held_cr_ = false;
        if (start[length - 1] == kCr) --length;
        Emit(start, length, out);
      }
      pos_ += static_cast<std::size_t>(lf - start) + 1;
      return;
    }
    // The line goes on past this buffer: pass this piece on, holding back a final CR.
    if (held_cr_) Emit(&kCr, 1, out);
    std::size_t length = available;
    held_cr_ = start[length - 1] == kCr;
    if (held_cr_) --length;
    Emit(start, length, out);
    pos_ = end_;
    if (spill_ && out.size() >= spill_limit_) spill_();
  }
  if (held_cr_) Emit(&kCr, 1, out);  // a CR at the very end of the file is text
  held_cr_ = false;
  // A quote left open at the end of the file is closed there, so that the rest of the row (or
  // of the output) is not taken into the file's last field.
  if (options_.records && scanner_.InQuotes()) {
    const Unit kQuote = '"';
    Emit(&kQuote, 1, out);
  }
}

void LineReader::AppendLine(std::string& out) {
  any_line_ = true;
  if (options_.framed) {
    AppendFramed(out);
  } else if (raw_) {
    AppendFrom<char>(out);
  } else {
    AppendFrom<char16_t>(out);
    encoder_.Flush(out);
  }
}

}  // namespace calvenor
