#include "join/VerticalAppend.h"

#include "fs/Paths.h"
#include "join/LineEnds.h"
#include "join/LineReader.h"

namespace calvenor {

namespace {

constexpr std::size_t kChunkSize = std::size_t{1} << 20;
// Spans at least this long go through the kernel instead of the buffer.
constexpr std::int64_t kKernelCopyMin = std::int64_t{64} << 10;
constexpr std::int64_t kCaptionEvery = 10000;

}  // namespace

VerticalAppend::VerticalAppend(JoinHost& host, QString output_path)
    : host_(host), output_path_(std::move(output_path)) {}

void VerticalAppend::CountLines(std::int64_t added) {
  const std::int64_t before = lines_;
  lines_ += added;
  for (std::int64_t n = (before / kCaptionEvery + 1) * kCaptionEvery; n <= lines_;
       n += kCaptionEvery) {
    host_.SetProgressText(QStringLiteral("Processing string ") + QString::number(n) +
                          QStringLiteral(" in file ") + file_name_);
  }
}

void VerticalAppend::JoinFilesFSO(const QString& source, int index) {
  if (output_failed_) return;
  Procedure procedure(QString::fromLatin1(location::kJoinFilesFSO), host_);
  if (!output_.IsOpen()) {
    const bool append = index > 1;
    const bool opened = procedure.Step(append ? 108 : 110, [&] {
      output_.Open(output_path_, append ? FileHandle::Mode::kAppend : FileHandle::Mode::kCreate);
    });
    if (!opened) {
      output_failed_ = true;
      return;
    }
  }
  SniffedFile input;
  const bool readable = procedure.Step(112, [&] {
    input = OpenTextFile(source);
    if (input.file.SameFileAs(output_.file())) {
      throw StepFailure(QStringLiteral("Cannot append ") + source +
                        QStringLiteral(" to itself: it is the output file"));
    }
  });
  if (!readable) return;  // an unreadable file adds nothing; the join goes on
  file_name_ = FileNameOfPath(source);
  lines_ = 0;
  procedure.Step(130, [&] {
    try {
      if (ClassOf(input.sniffed.encoding) == EncodingClass::kUnicode) {
        CopyDecoded(std::move(input), procedure);
      } else {
        CopyBytes(input, procedure);
      }
      output_.Flush();
    } catch (const OutputFailure&) {
      output_failed_ = true;
      throw;
    }
  });
}

void VerticalAppend::CopyBytes(const SniffedFile& source, Procedure& procedure) {
  std::vector<char> chunk(kChunkSize);
  std::vector<std::size_t> lone_lf;
  std::int64_t offset = 0;      // file offset of the chunk in `chunk`
  std::int64_t span_start = 0;  // first byte not yet written; bytes from here on are in form
  std::size_t got = 0;
  char previous = 0;

  // Writes the bytes [from, to) of the source, which need no change.
  auto write_span = [&](std::int64_t from, std::int64_t to) {
    if (to <= from) return true;
    if (from >= offset && to - from < kKernelCopyMin) {
      output_.buffer().append(chunk.data() + (from - offset), static_cast<std::size_t>(to - from));
      output_.MaybeFlush();
      return true;
    }
    return output_.CopyFrom(source.file, from, to - from) == to - from;
  };

  for (;;) {
    got = source.file.ReadAt(chunk.data(), chunk.size(), offset);
    if (got == 0) break;
    lone_lf.clear();
    const std::size_t line_ends = ScanLineEnds(chunk.data(), got, previous, lone_lf);
    for (const std::size_t at : lone_lf) {
      const std::int64_t lf = offset + static_cast<std::int64_t>(at);
      write_span(span_start, lf);
      output_.buffer().append("\r\n", 2);
      span_start = lf + 1;
    }
    previous = chunk[got - 1];
    offset += static_cast<std::int64_t>(got);
    if (offset - span_start >= kKernelCopyMin) {
      if (!write_span(span_start, offset)) return;  // the file shrank under us: it ends here
      span_start = offset;
    }
    CountLines(static_cast<std::int64_t>(line_ends));
    if (pacer_.Due()) procedure.Checkpoint();
  }
  write_span(span_start, offset);
  if (offset > 0 && previous != '\n') {
    output_.buffer().append("\r\n", 2);  // a last line without terminator still gets one
    CountLines(1);
  }
}

void VerticalAppend::CopyDecoded(SniffedFile source, Procedure& procedure) {
  LineReader reader(std::move(source.file), source.sniffed.encoding, source.sniffed.mark_size,
                    OutputForm::kUtf8, LineReader::Options{false, kChunkSize});
  while (reader.HasLine()) {
    reader.AppendLine(output_.buffer());
    output_.buffer().append("\r\n", 2);
    output_.MaybeFlush();
    CountLines(1);
    if ((lines_ & 1023) == 0 && pacer_.Due()) procedure.Checkpoint();
  }
}

bool VerticalAppend::Finish() {
  if (output_failed_ || !output_.IsOpen()) return !output_failed_;
  Procedure procedure(QString::fromLatin1(location::kJoinFilesFSO), host_);
  output_failed_ = !procedure.Step(134, [&] { output_.Close(); });
  return !output_failed_;
}

}  // namespace calvenor
