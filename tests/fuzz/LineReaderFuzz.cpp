// The line reader gives the same lines whatever the sizes of the reads that bring the file in:
// a regular file read with buffers of 1, 2, 7 or 64 bytes or the default size, and a pipe that
// hands the bytes over in pieces of random sizes, both give the lines of the one line rule
// applied to the whole decoded text. A long line handed out in spills comes back whole once the
// spills are put together.
#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <thread>

#include "FuzzSupport.h"
#include "join/LineReader.h"

using namespace calvenor;
using namespace calvenor::fuzz;

namespace {

using Lines = std::vector<std::string>;

// How the lines are taken: all through AppendLine, or as the horizontal join takes them, as
// views or copies out of the reader's buffer with AppendLine for what those cannot give.
enum class Taking { kAppend, kViews, kCopies };

struct Run {
  Encoding encoding;
  int mark_size;
  OutputForm form;
  LineReader::Options options;
  std::size_t spill_limit;  // 0: no spill
  Taking taking = Taking::kAppend;
};

// The line rule on a whole text: a line ends at LF, a CR just before it is part of the
// terminator, a last line without terminator is still a line, a terminator at the very end adds
// none, and an empty text is one empty line when the caller asks for it.
template <class Text>
std::vector<Text> SplitByLineRule(const Text& text, bool empty_is_one_line) {
  std::vector<Text> lines;
  if (text.empty()) {
    if (empty_is_one_line) lines.emplace_back();
    return lines;
  }
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t lf = text.find(typename Text::value_type('\n'), start);
    if (lf == Text::npos) {
      lines.push_back(text.substr(start));
      break;
    }
    std::size_t end = lf;
    if (end > start && text[end - 1] == '\r') --end;
    lines.push_back(text.substr(start, end - start));
    start = lf + 1;
  }
  return lines;
}

Lines ExpectedLines(std::string_view payload, const Run& run) {
  const bool raw = run.form == OutputForm::kUtf8 &&
                   (run.encoding == Encoding::kAnsi || run.encoding == Encoding::kUtf8Bom);
  if (raw) return SplitByLineRule(std::string(payload), run.options.empty_is_one_line);
  UnitDecoder decoder(run.encoding);
  std::u16string units;
  decoder.Decode(payload, units);
  decoder.Finish(units);
  Lines lines;
  for (const std::u16string& line : SplitByLineRule(units, run.options.empty_is_one_line)) {
    UnitEncoder encoder(run.form);
    std::string bytes;
    encoder.Encode(line.data(), line.size(), bytes);
    encoder.Flush(bytes);
    lines.push_back(std::move(bytes));
  }
  return lines;
}

Lines ReadLines(FileHandle file, std::int64_t start, const Run& run) {
  LineReader reader(std::move(file), run.encoding, start, run.form, run.options);
  std::string line;
  std::string out;
  if (run.spill_limit > 0) {
    reader.SetSpill(run.spill_limit, [&] {
      line += out;
      out.clear();
    });
  }
  Lines lines;
  std::vector<char> copy;
  for (;;) {
    if (run.taking == Taking::kCopies) {
      copy.resize(reader.capacity() + 16);
      if (const char* end = reader.CopyLine(copy.data())) {
        lines.emplace_back(copy.data(), static_cast<std::size_t>(end - copy.data()));
        continue;
      }
    }
    if (run.taking != Taking::kAppend) {
      const char* data = nullptr;
      std::size_t size = 0;
      const LineReader::View view = reader.NextView(data, size);
      if (view == LineReader::View::kEnd) break;
      if (view == LineReader::View::kLine) {
        lines.emplace_back(data, size);
        continue;
      }
    }
    if (!reader.HasLine()) break;
    line.clear();
    out.clear();
    reader.AppendLine(out);
    lines.push_back(line + out);
  }
  return lines;
}

// A pipe that a thread writes in pieces of random sizes while the reader reads, so reads end
// wherever the pieces and the reader's requests leave them. (Not packet mode: a reader that
// keeps the unfinished line in its buffer asks for less than a whole buffer, and a packet
// larger than a read would lose its excess.)
Lines ReadFromPipe(std::string_view payload, const std::vector<std::size_t>& pieces,
                   const Run& run) {
  int ends[2];
  Check(::pipe2(ends, O_CLOEXEC) == 0, "a pipe can be made");
  FileHandle file =
      FileHandle::Open(QStringLiteral("/proc/self/fd/%1").arg(ends[0]), FileHandle::Mode::kRead);
  ::close(ends[0]);
  std::thread writer([&payload, &pieces, fd = ends[1]] {
    std::string_view rest = payload;
    for (const std::size_t piece : pieces) {
      Check(::write(fd, rest.data(), piece) == static_cast<ssize_t>(piece),
            "the pipe takes a piece whole");
      rest.remove_prefix(piece);
    }
    ::close(fd);
  });
  Lines lines = ReadLines(std::move(file), 0, run);
  writer.join();
  return lines;
}

std::string Show(const Lines& lines) {
  std::string text;
  for (const std::string& line : lines) {
    text += '[';
    text += Hex(line);
    text += "]\n";
  }
  return text;
}

bool WellFormed(const std::string& line, const Run& run) {
  // Raw lines are the file's own bytes, which need not be UTF-8.
  if (run.form == OutputForm::kUtf8 &&
      (run.encoding == Encoding::kAnsi || run.encoding == Encoding::kUtf8Bom)) {
    return true;
  }
  return StrictDecode(line, EncodingOfForm(run.form)).has_value();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  std::signal(SIGPIPE, SIG_IGN);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzInput input(data, size);
  const std::uint8_t buffer = input.Byte();
  const std::uint32_t cut_key = input.Word();
  const std::uint8_t flags = input.Byte();
  const std::uint8_t spill = input.Byte();
  const std::string_view file = input.Rest();

  unsigned char first[4] = {0, 0, 0, 0};
  std::memcpy(first, file.data(), std::min<std::size_t>(file.size(), 4));
  const SniffedEncoding sniffed = SniffEncoding(first, static_cast<std::int64_t>(file.size()));
  Run run{sniffed.encoding, sniffed.mark_size,
          (flags & 1) != 0 ? OutputForm::kUtf16LE : OutputForm::kUtf8, LineReader::Options{},
          spill % 4 == 0 ? 0 : std::size_t{1} + spill / 4};
  run.options.empty_is_one_line = (flags & 2) != 0;
  run.taking = (flags & 12) == 4   ? Taking::kViews
               : (flags & 12) == 8 ? Taking::kCopies
                                   : Taking::kAppend;
  run.options.buffer_size = BufferSize(buffer, run.options.buffer_size);

  const std::string_view payload = file.substr(static_cast<std::size_t>(sniffed.mark_size));
  const Lines expected = ExpectedLines(payload, run);
  for (const std::string& line : expected) {
    Check(WellFormed(line, run), "every line is well-formed in the output form", Hex(line));
  }

  const Lines from_file = ReadLines(MemoryFile(file), sniffed.mark_size, run);
  Check(from_file == expected, "a file read with any buffer size gives the lines of the rule",
        Hex(file) + "\nexpected:\n" + Show(expected) + "read:\n" + Show(from_file));

  const std::size_t largest_piece = std::min<std::size_t>(run.options.buffer_size, 4096);
  const Lines from_pipe =
      ReadFromPipe(payload, PieceSizes(cut_key, payload.size(), largest_piece), run);
  Check(from_pipe == expected, "reads of random sizes give the lines of the rule",
        Hex(file) + "\nexpected:\n" + Show(expected) + "read:\n" + Show(from_pipe));
  return 0;
}
