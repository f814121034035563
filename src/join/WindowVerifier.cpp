#include "join/WindowVerifier.h"

#include <algorithm>
#include <cstring>

#include "join/LineEnds.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace calvenor {

namespace {

// Windows are read again in pieces that stay in the core's cache while they are scanned.
constexpr std::size_t kPieceSize = std::size_t{64} << 10;
// Room before a piece for the byte that comes before it, on a block of its own.
constexpr std::size_t kBefore = 64;

}  // namespace

namespace {

// Scans the whole 64-byte blocks from `i` on, moving `i` past them and counting their LFs; false
// at a block with a lone LF.
using BlockScan = bool (*)(const char* data, std::size_t size, std::size_t& i, std::int64_t& lines);

#if !defined(__x86_64__)

// Elsewhere the bytes are left to the plain loop.
bool ScanBlocksPlain(const char*, std::size_t, std::size_t&, std::int64_t&) { return true; }

#else

bool ScanBlocksSse2(const char* data, std::size_t size, std::size_t& i, std::int64_t& lines) {
  const __m128i lf = _mm_set1_epi8('\n');
  const __m128i cr = _mm_set1_epi8('\r');
  const __m128i zero = _mm_setzero_si128();
  // Each lane of the byte counters gains at most 4 a block: they are summed before they overflow.
  constexpr std::size_t kBlocksPerSum = 63;
  while (size - i >= 64) {
    __m128i counts = zero;
    const std::size_t blocks = std::min((size - i) / 64, kBlocksPerSum);
    for (std::size_t b = 0; b < blocks; ++b, i += 64) {
      __m128i lone = zero;
      for (std::size_t k = 0; k < 64; k += 16) {
        const char* at = data + i + k;
        const __m128i here =
            _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at)), lf);
        const __m128i after_cr =
            _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at - 1)), cr);
        lone = _mm_or_si128(lone, _mm_andnot_si128(after_cr, here));
        counts = _mm_sub_epi8(counts, here);
      }
      if (_mm_movemask_epi8(lone) != 0) return false;
    }
    const __m128i sums = _mm_sad_epu8(counts, zero);
    lines += _mm_cvtsi128_si64(sums) + _mm_cvtsi128_si64(_mm_unpackhi_epi64(sums, sums));
  }
  return true;
}

// The same in 32-byte steps, for processors that have them.
__attribute__((target("avx2"))) bool ScanBlocksAvx2(const char* data, std::size_t size,
                                                    std::size_t& i, std::int64_t& lines) {
  const __m256i lf = _mm256_set1_epi8('\n');
  const __m256i cr = _mm256_set1_epi8('\r');
  const __m256i zero = _mm256_setzero_si256();
  constexpr std::size_t kBlocksPerSum = 127;  // each lane gains at most 2 a block
  while (size - i >= 64) {
    __m256i counts = zero;
    const std::size_t blocks = std::min((size - i) / 64, kBlocksPerSum);
    for (std::size_t b = 0; b < blocks; ++b, i += 64) {
      __m256i lone = zero;
      for (std::size_t k = 0; k < 64; k += 32) {
        const char* at = data + i + k;
        const __m256i here =
            _mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(at)), lf);
        const __m256i after_cr =
            _mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(at - 1)), cr);
        lone = _mm256_or_si256(lone, _mm256_andnot_si256(after_cr, here));
        counts = _mm256_sub_epi8(counts, here);
      }
      if (_mm256_movemask_epi8(lone) != 0) return false;
    }
    const __m256i sums = _mm256_sad_epu8(counts, zero);
    lines += _mm256_extract_epi64(sums, 0) + _mm256_extract_epi64(sums, 1) +
             _mm256_extract_epi64(sums, 2) + _mm256_extract_epi64(sums, 3);
  }
  return true;
}

#endif

BlockScan ChooseBlockScan() {
#if defined(__x86_64__)
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") ? ScanBlocksAvx2 : ScanBlocksSse2;
#else
  return ScanBlocksPlain;
#endif
}

}  // namespace

bool LinesEndInCrLf(const char* data, std::size_t size, std::int64_t& lines) {
  static const BlockScan scan_blocks = ChooseBlockScan();
  std::size_t i = 0;
  if (!scan_blocks(data, size, i, lines)) return false;
  for (; i < size; ++i) {
    if (data[i] != '\n') continue;
    // At 0 this is the byte before `data`: a signed index keeps its address from wrapping.
    if (data[static_cast<std::ptrdiff_t>(i) - 1] != '\r') return false;
    ++lines;
  }
  return true;
}

WindowVerifier::WindowVerifier() : thread_([this](const std::stop_token& stop) { Run(stop); }) {}

WindowVerifier::~WindowVerifier() {
  thread_.request_stop();
  thread_.join();
}

void WindowVerifier::Post(const Window& window) {
  std::lock_guard lock(mutex_);
  windows_.push_back(window);
  posted_.notify_one();
}

bool WindowVerifier::Take(Verdict& verdict, bool wait) {
  std::unique_lock lock(mutex_);
  if (wait) {
    checked_.wait(lock, [&] { return !verdicts_.empty() || (windows_.empty() && !busy_); });
  }
  if (verdicts_.empty()) return false;
  verdict = std::move(verdicts_.front());
  verdicts_.pop_front();
  return true;
}

std::size_t WindowVerifier::in_flight() const {
  std::lock_guard lock(mutex_);
  return windows_.size() + verdicts_.size() + (busy_ ? 1 : 0);
}

void WindowVerifier::Discard() {
  std::unique_lock lock(mutex_);
  generation_.fetch_add(1, std::memory_order_relaxed);
  windows_.clear();
  verdicts_.clear();
  checked_.wait(lock, [&] { return !busy_; });
}

void WindowVerifier::Recycle(ByteBuffer&& bytes) {
  std::lock_guard lock(mutex_);
  spares_.push_back(std::move(bytes));
}

void WindowVerifier::Run(const std::stop_token& stop) {
  buffer_.resize(kBefore + kPieceSize);
  for (;;) {
    Window window;
    unsigned generation = 0;
    {
      std::unique_lock lock(mutex_);
      if (!posted_.wait(lock, stop, [&] { return !windows_.empty(); })) return;
      window = windows_.front();
      windows_.pop_front();
      busy_ = true;
      generation = generation_.load(std::memory_order_relaxed);
    }
    Verdict verdict = window.widen ? Widen(window, generation) : Verify(window, generation);
    std::lock_guard lock(mutex_);
    busy_ = false;
    if (generation == generation_.load(std::memory_order_relaxed)) {
      verdicts_.push_back(std::move(verdict));
    } else if (verdict.bytes.capacity() > 0) {
      spares_.push_back(std::move(verdict.bytes));
    }
    checked_.notify_all();
  }
}

WindowVerifier::Verdict WindowVerifier::Verify(const Window& window, unsigned generation) {
  Verdict verdict;
  verdict.window = window;
  verdict.previous = window.chained ? last_ : window.previous;
  char* const data = buffer_.data() + kBefore;
  data[-1] = verdict.previous;
  std::int64_t at = window.offset;
  const std::int64_t end = window.offset + window.length;
  try {
    while (at < end) {
      // A window forgotten meanwhile is left half read.
      if (generation != generation_.load(std::memory_order_relaxed)) return verdict;
      const auto want = static_cast<std::size_t>(
          std::min<std::int64_t>(end - at, static_cast<std::int64_t>(kPieceSize)));
      const std::size_t got = window.source->ReadAt(data, want, at);
      if (got == 0 || !LinesEndInCrLf(data, got, verdict.lines)) return verdict;
      data[-1] = data[got - 1];
      at += static_cast<std::int64_t>(got);
    }
  } catch (const std::exception&) {
    return verdict;  // the copy is taken back and the window read again, which meets the failure
  }
  verdict.in_form = true;
  verdict.last = data[-1];
  last_ = verdict.last;
  return verdict;
}

WindowVerifier::Verdict WindowVerifier::Widen(const Window& window, unsigned generation) {
  Verdict verdict;
  verdict.window = window;
  verdict.previous = window.chained ? last_ : window.previous;
  {
    std::lock_guard lock(mutex_);
    if (!spares_.empty()) {
      verdict.bytes = std::move(spares_.back());
      spares_.pop_back();
    }
  }
  // Widening needs room for twice the bytes and 32 more, as it moves whole blocks.
  verdict.bytes.clear();
  verdict.bytes.reserve(kHeadroom +
                        static_cast<std::size_t>(
                            2 * std::min<std::int64_t>(window.length, std::int64_t{1} << 30) + 32));
  verdict.bytes.resize(kHeadroom);
  char previous = verdict.previous;
  // A piece is read straight into the window's bytes and checked there: lines already ended
  // by CR LF cost no copy. After a piece with a lone LF the next one most likely has them too
  // and is read aside and widened into place at once.
  bool in_place = true;
  try {
    while (verdict.read < window.length) {
      if (generation != generation_.load(std::memory_order_relaxed)) break;
      const auto want = static_cast<std::size_t>(std::min<std::int64_t>(
          window.length - verdict.read, static_cast<std::int64_t>(kPieceSize)));
      const Piece piece =
          ReadPiece(*window.source, verdict.bytes.Room(2 * want + 32), want,
                    window.offset + verdict.read, previous, in_place, verdict.lines);
      if (piece.read == 0) break;
      verdict.bytes.Commit(piece.written);
      verdict.read += static_cast<std::int64_t>(piece.read);
      previous = verdict.bytes.data()[verdict.bytes.size() - 1];  // widening ends as the text
      in_place = !piece.widened;
    }
  } catch (const std::exception&) {
    verdict.failure = std::current_exception();  // what was read before it is still written
  }
  verdict.last = previous;
  last_ = previous;
  return verdict;
}

WindowVerifier::Piece WindowVerifier::ReadPiece(const FileHandle& source, char* out,
                                                std::size_t want, std::int64_t at, char previous,
                                                bool in_place, std::int64_t& lines) {
  char* const aside = buffer_.data() + kBefore;
  Piece piece;
  piece.read = source.ReadAt(in_place ? out : aside, want, at);
  if (piece.read == 0) return piece;
  if (in_place) {
    // The byte before `out` is free room or the last byte written, which is `previous`.
    out[-1] = previous;
    std::int64_t counted = 0;
    if (LinesEndInCrLf(out, piece.read, counted)) {
      lines += counted;
      piece.written = piece.read;
      return piece;
    }
    std::memcpy(aside, out, piece.read);
  }
  piece.widened = true;
  piece.written = WidenLoneLineFeeds(aside, piece.read, previous, out, lines);
  return piece;
}

}  // namespace calvenor
