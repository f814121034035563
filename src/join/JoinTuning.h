#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>

namespace calvenor {

// The sizes the join engine works in and how often it passes a checkpoint. The defaults are
// tuned for speed and a prompt cancel; tests set small ones so that every boundary (a read that
// ends inside a CR LF, a line longer than every buffer, a checkpoint inside one long line) is met.
struct JoinTuning {
  // Bytes asked of each read; 0 leaves each reader its own size (a mebibyte for a plain
  // vertical copy, less per file when many are read side by side).
  std::size_t read_chunk = 0;
  // Runs of lines already in form at least this long are copied in the kernel.
  std::int64_t kernel_copy_min = std::int64_t{64} << 10;
  // Files at least this large are copied with a second thread: it reads a plain file ahead in
  // windows of `read_chunk` bytes (a mebibyte by default), checks and widens them, and plans the
  // copies the CSV options change (with `copy_in_kernel`, it checks the kernel's copies of a
  // plain file behind them instead, in windows of four mebibytes by default).
  std::int64_t pipeline_min = std::int64_t{8} << 20;
  // The output's buffer is written out once it holds this much.
  std::size_t flush_size = std::size_t{1} << 20;
  // The least time between two checkpoints of a long loop: often enough for a responsive
  // window and a cancel within a tenth of a second, rarely enough to cost nothing measurable.
  std::chrono::steady_clock::duration checkpoint_interval = std::chrono::milliseconds(20);
  // Large plain files are copied in the kernel window by window and checked behind the copy,
  // rather than read ahead on the second thread and written from memory. Off by default: on
  // ext4 reading and writing ran 1.3 times as fast as the kernel's copy, on two cores and on
  // one; a file system that copies on its server could make the kernel's copy the faster.
  bool copy_in_kernel = false;
};

}  // namespace calvenor
