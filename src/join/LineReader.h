#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/FileHandle.h"
#include "join/Encoding.h"
#include "join/RecordScanner.h"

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
    // A line break inside a double-quoted field does not end the line (RecordScanner's rule).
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
  static void CloseFrame(std::string& out, std::size_t at, bool last_of_row);

  // Reads `file` from byte `start` (past its mark) as `encoding`, producing `form`.
  LineReader(FileHandle file, Encoding encoding, std::int64_t start, OutputForm form,
             Options options);
  LineReader(LineReader&&) = default;
  LineReader& operator=(LineReader&&) = default;

  // True when another line follows; reads ahead as needed.
  bool HasLine();
  // Appends the next line to `out`. Call only after HasLine() answered true.
  void AppendLine(std::string& out);
  // With Options::records, after the last line: the file ended inside a quoted field.
  bool UnclosedQuote() const { return scanner_.InQuotes(); }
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
  template <class Unit>
  void AppendFrom(std::string& out);
  void Emit(const char* data, std::size_t count, std::string& out);
  // Copies the next `count` bytes of the file to `to`; false at the end of the file.
  bool TakeBytes(char* to, std::size_t count);
  bool ReadFrameHeader();
  void AppendFramed(std::string& out);
  void Emit(const char16_t* data, std::size_t count, std::string& out);

  FileHandle file_;
  bool raw_;  // bytes pass through unchanged (UTF-8 and ANSI into UTF-8)
  Options options_;
  UnitDecoder decoder_;
  UnitEncoder encoder_;
  std::vector<char> bytes_;
  std::u16string units_;
  std::size_t pos_ = 0;
  std::size_t end_ = 0;
  bool eof_ = false;
  bool held_cr_ = false;  // a CR at the end of a piece that may be half of CR LF
  bool any_line_ = false;
  RecordScanner scanner_;
  bool frame_ready_ = false;  // a frame header has been read and its bytes not yet
  std::uint64_t frame_left_ = 0;
  bool frame_last_ = false;
  std::size_t spill_limit_ = 0;
  std::function<void()> spill_;
};

}  // namespace calvenor
