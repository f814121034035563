#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/FileHandle.h"
#include "join/ByteBuffer.h"
#include "join/Encoding.h"
#include "join/LineScanner.h"
#include "join/RecordScanner.h"
#include "join/Utf8Transcoder.h"

namespace calvenor {

// Reads a text file line by line and hands each line over in an output form, without its
// terminator. One line rule for every reader: a line ends at CR LF or at a lone LF, a lone CR is
// text, a terminator at the very end adds no line, a last line without terminator is a line.
// Lines of any length pass through in pieces, so memory stays at one buffer.
class LineReader {
 public:
  struct Options {
    // An empty file (or one that holds only its mark) is one empty line; otherwise no line.
    bool empty_is_one_line = true;
    std::size_t buffer_size = std::size_t{1} << 16;
    // A line break inside a double-quoted field does not end the line (the record rule).
    bool records = false;
    // The file holds framed rows (see kFrameHeaderSize) rather than lines: each row comes back
    // whole and unchanged, whatever bytes it holds.
    bool framed = false;
    // A classic Mac file: every CR is read as an LF.
    bool cr_lines = false;
  };

  // A framed row is one or more frames: an 8-byte little-endian length, one byte that is 1 on
  // the row's last frame and 0 otherwise, then that many bytes of the row.
  static constexpr std::size_t kFrameHeaderSize = 9;
  // Writes the header of the frame that starts at `at` in `out` and runs to its end.
  static void CloseFrame(ByteBuffer& out, std::size_t at, bool last_of_row);

  // Reads `file` from byte `start` (past its mark) as `encoding`, producing `form`.
  LineReader(FileHandle file, Encoding encoding, std::int64_t start, OutputForm form,
             Options options);
  LineReader(LineReader&&) = default;
  LineReader& operator=(LineReader&&) = default;

  // What NextView and CopyLine found.
  enum class View {
    kLine,    // the next line, now taken, as a view
    kCopied,  // the next line, now taken, copied
    kEnd,     // no more lines
    kSlow,    // the next line must be taken with HasLine and AppendLine; nothing was taken
  };
  // Takes the next line as a view into the reader's buffer, valid until the reader is next
  // used. Only UTF-8 bytes, line by line, are handed out this way (decoded input read as UTF-8
  // included); text bound for UTF-16, records, framed rows and lines longer than the buffer
  // answer kSlow.
  View NextView(const char*& data, std::size_t& size) {
    if (!views_) return View::kSlow;
    const char* start = bytes_.data() + pos_;
    const char* lf = FindLineFeed(start);
    if (lf == bytes_.data() + end_) return NextViewAfterRead(data, size);
    TakeView(start, lf, data, size);
    return View::kLine;
  }
  // Bytes read and not yet handed out.
  std::size_t Available() const { return end_ - pos_; }
  // The most bytes the buffer holds.
  std::size_t capacity() const { return capacity_; }
  // When the next line is whole in the buffer, copies it to `out` as it is searched, takes it
  // and returns the end of the copy; otherwise returns nullptr and takes nothing (NextView tells
  // what follows). `out` needs room for capacity() + 16 bytes: whole 16-byte blocks are moved.
  char* CopyLine(char* out) {
    if (!views_) return nullptr;
    const char* const start = bytes_.data() + pos_;
    const char* const lf = CopyToLineFeed(start, out);
    if (lf == bytes_.data() + end_) return nullptr;  // the sentinel: no whole line here
    const std::size_t size = LineLength(start, lf);
    pos_ = static_cast<std::size_t>(lf - bytes_.data()) + 1;
    return out + size;
  }

  // True when another line follows; reads ahead as needed.
  bool HasLine();
  // Appends the next line to `out` (a std::string or a ByteBuffer). Call only after HasLine()
  // answered true.
  template <class Out>
  void AppendLine(Out& out);
  // With Options::records, after the last line: the file ended inside a quoted field.
  bool UnclosedQuote() const { return lines_.InQuotes(); }
  // While a line longer than the buffer is appended, `spill` runs whenever `out` has grown to
  // `limit` bytes; it is expected to write `out` away, so that a long line needs no more memory
  // than a short one.
  void SetSpill(std::size_t limit, std::function<void()> spill) {
    spill_limit_ = limit;
    spill_ = std::move(spill);
  }

 private:
  // Refills the buffer once it is used up; false at the end of the file.
  bool Refill();
  // NextView where the buffer holds no whole line: moves the unfinished line to the front and
  // reads more behind it.
  View NextViewAfterRead(const char*& data, std::size_t& size);
  // Hands out the line from `start` to the LF at `lf` (CR LF ends it too) and moves past it.
  void TakeView(const char* start, const char* lf, const char*& data, std::size_t& size) {
    size = LineLength(start, lf);
    data = start;
    pos_ = static_cast<std::size_t>(lf - bytes_.data()) + 1;
  }
  // Reads into the buffer from `end_` on and stores the sentinel LF after the data. Bytes read
  // make at least one line, so the file is no longer the empty file of one empty line.
  std::size_t ReadMore();
  template <class Unit, class Out>
  void AppendFrom(Out& out);
  template <class Out>
  void Emit(const char* data, std::size_t count, Out& out) {
    out.append(data, count);
  }
  template <class Out>
  void Emit(const char16_t* data, std::size_t count, Out& out);
  template <class Out>
  void FlushEncoder(Out& out);
  // Copies the next `count` bytes of the file to `to`; false at the end of the file.
  bool TakeBytes(char* to, std::size_t count);
  bool ReadFrameHeader();
  template <class Out>
  void AppendFramed(Out& out);

  FileHandle file_;
  bool raw_;    // lines are found in bytes: UTF-8 output (decoded input transcoded first)
  bool views_;  // lines can be handed out as views (raw, not records, not framed)
  Options options_;
  UnitDecoder decoder_;
  UnitEncoder encoder_;
  // Decoded text bound for UTF-8 is read as UTF-8 bytes, then scanned as raw text is.
  std::optional<Utf8Transcoder> transcoder_;
  // The read buffer: `capacity_` bytes of data, then room for the sentinel LF of raw text.
  ReadBuffer bytes_;
  std::size_t capacity_;
  std::u16string units_;
  std::string encoded_;  // decoded text in the output form, on its way to a ByteBuffer
  std::size_t pos_ = 0;
  std::size_t end_ = 0;
  bool eof_ = false;
  bool any_line_ = false;
  LineScanner lines_;
  bool frame_ready_ = false;  // a frame header has been read and its bytes not yet
  std::uint64_t frame_left_ = 0;
  bool frame_last_ = false;
  std::size_t spill_limit_ = 0;
  std::function<void()> spill_;
};

}  // namespace calvenor
