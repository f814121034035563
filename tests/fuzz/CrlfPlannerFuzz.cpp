// The CR LF planner's copy plan, carried out, gives exactly the simple widening of the file:
// every LF not preceded by CR becomes CR LF, a last line without terminator gets CR LF, an empty
// file gives nothing. Its spans lie inside the file and in order, and it counts every line.
// The plan is made with read chunks of 1, 2, 7 or 64 bytes or the default size. A filler in
// front of the fuzzer's bytes moves them across the edges of a read chunk and of the kernel-copy
// minimum.
#include <vector>

#include "FuzzSupport.h"
#include "join/CrLfPlanner.h"
#include "join/JoinTuning.h"

using namespace calvenor;
using namespace calvenor::fuzz;

namespace {

// Left out of the fuzzer's comparison tracing: it runs over every line of quarter-megabyte
// files, and what it compares is not what the fuzzer should steer by. Only clang traces; the
// replay of the corpus in a gcc build has nothing to leave out.
#if defined(__clang__)
#define CALVENOR_NOT_TRACED __attribute__((no_sanitize("coverage")))
#else
#define CALVENOR_NOT_TRACED
#endif

CALVENOR_NOT_TRACED void Widen(std::string_view file, std::string& out, std::int64_t& lines) {
  out.resize(2 * file.size() + 2);
  char* put = out.data();
  lines = 0;
  const char* from = file.data();
  const char* const end = file.data() + file.size();
  while (from < end) {
    const auto* lf =
        static_cast<const char*>(std::memchr(from, '\n', static_cast<std::size_t>(end - from)));
    const char* const stop = lf != nullptr ? lf : end;
    std::memcpy(put, from, static_cast<std::size_t>(stop - from));
    put += stop - from;
    if (lf == nullptr || lf == file.data() || lf[-1] != '\r') *put++ = '\r';
    *put++ = '\n';
    ++lines;
    from = stop + 1;
  }
  out.resize(static_cast<std::size_t>(put - out.data()));
}

// The last `length` bytes of a long run of one pattern; built once per pattern, since the
// files here are a quarter of a megabyte and more. Lines of a dozen bytes keep the run fast
// under the fuzzer's comparison tracing; the fuzzer's own bytes bring the dense cases.
std::string_view Filler(std::uint8_t kind, std::size_t length) {
  static constexpr std::string_view kPatterns[] = {"x", "line in form\r\n", "a lone LF\n", "\r"};
  static std::string fillers[std::size(kPatterns)];
  const std::size_t k = kind % std::size(kPatterns);
  std::string& filler = fillers[k];
  if (filler.size() < length) {
    filler.clear();
    while (filler.size() < 3 * CrLfPlanner::kChunkSize) filler.append(kPatterns[k]);
  }
  return std::string_view(filler).substr(filler.size() - length);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzInput input(data, size);
  const std::uint8_t buffer = input.Byte();
  const std::uint8_t where = input.Byte();
  const std::uint8_t kind = input.Byte();
  const std::uint8_t before_edge = input.Byte();
  const std::uint8_t chunk_extra = input.Byte();
  const std::string_view bytes = input.Rest();

  const std::size_t chunk_size = BufferSize(buffer, CrLfPlanner::kChunkSize);
  const bool small = chunk_size < CrLfPlanner::kChunkSize;
  const auto kChunk = static_cast<std::int64_t>(chunk_size);
  // With small chunks the kernel-copy minimum is small too, so that spans are still planned and
  // the filler stays short enough to be read a byte at a time.
  const std::int64_t kKernelCopyMin = small ? 16 : JoinTuning().kernel_copy_min;
  const std::int64_t edges[] = {0, kChunk, kKernelCopyMin, 2 * kChunk, kChunk + kKernelCopyMin};
  const std::int64_t edge = edges[where % std::size(edges)];
  // Kept from run to run, like the planner's buffer: fresh large blocks cost more in page faults
  // than the plan itself.
  static std::string file;
  static std::string expected;
  static std::string out;
  static CopyPiece piece;
  file = Filler(kind, static_cast<std::size_t>(std::max<std::int64_t>(0, edge - before_edge)));
  file.append(bytes);

  std::int64_t expected_lines = 0;
  Widen(file, expected, expected_lines);

  // The caller's buffer is reused from file to file and may be larger than a chunk; what it
  // held before must not matter.
  static ReadBuffer chunk;
  if (small) {
    chunk.assign(chunk_size, '\n');
  } else if (chunk_extra % 4 == 0 || chunk.size() < chunk_size) {
    chunk.assign(chunk_size + chunk_extra, '\n');
  }
  FileHandle source = MemoryFile(file);
  CrLfPlanner planner(source, chunk, 0, kKernelCopyMin);

  out.clear();
  std::int64_t lines = 0;
  for (std::size_t steps = 0; planner.Next(piece); ++steps) {
    Check(steps <= file.size() / chunk_size + 2, "the plan ends");
    std::size_t at = 0;
    for (const CopyPiece::Span& span : piece.spans) {
      Check(span.at >= at && span.at <= piece.bytes.size(), "spans are in order");
      Check(0 <= span.from && span.from < span.to &&
                span.to <= static_cast<std::int64_t>(file.size()),
            "a span lies inside the file");
      out.append(piece.bytes.data() + at, span.at - at);
      out.append(file, static_cast<std::size_t>(span.from),
                 static_cast<std::size_t>(span.to - span.from));
      at = span.at;
    }
    out.append(piece.bytes.data() + at, piece.bytes.size() - at);
    lines += piece.line_ends;
  }
  Check(
      out == expected, "the plan gives the widened file",
      "file " + std::to_string(file.size()) + " bytes ending in " +
          Hex(std::string_view(file).substr(file.size() - std::min<std::size_t>(file.size(), 64))) +
          "\nexpected " + std::to_string(expected.size()) + " bytes, planned " +
          std::to_string(out.size()));
  Check(lines == expected_lines, "the plan counts every line",
        std::to_string(expected_lines) + " lines, counted " + std::to_string(lines));
  Check(!planner.Next(piece) && piece.bytes.size() == 0 && piece.spans.empty(),
        "a finished plan stays finished");
  return 0;
}
