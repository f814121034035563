#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <mutex>
#include <stop_token>
#include <thread>
#include <vector>

#include "base/FileHandle.h"
#include "join/ByteBuffer.h"

namespace calvenor {

// Counts the LFs of `data` into `lines` and tells whether every one of them follows a CR. The
// byte before `data` must be readable and hold the byte that comes before it in the file (0 at
// its start). Stops at the first lone LF, 64 bytes a step.
bool LinesEndInCrLf(const char* data, std::size_t size, std::int64_t& lines);

// Checks, on a thread of its own, windows of a file that have just been copied in the kernel:
// it reads them again (from the page cache, where the copy has just left them) and tells whether
// they were already in form, every line ended by CR LF. For a file that goes through memory it
// reads windows ahead instead, each once, and widens their lone LFs, so that the reading and the
// writing overlap. Windows are handled in the order they are posted, and a window follows on
// from the one before it unless it says which byte comes before it. One verifier serves every
// file of a run.
class WindowVerifier {
 public:
  struct Window {
    const FileHandle* source = nullptr;
    std::int64_t offset = 0;
    std::int64_t length = 0;
    std::int64_t out_start = 0;  // where its copy begins in the output
    bool chained = true;         // the byte before it is the last of the window posted before
    char previous = 0;           // else the byte before it
    bool widen = false;          // read and widen it rather than check a copy of it
  };
  struct Verdict {
    Window window;
    char previous = 0;  // the byte before the window
    char last = 0;      // its last byte, when it is in form
    std::int64_t lines = 0;
    // Every line end of the window is a CR LF. False too when the window could not be read
    // again whole (the file shrank or failed): its copy is not to be trusted.
    bool in_form = false;
    // A window widened: the bytes read (fewer than asked only at the end of the file or before
    // a failure), what they became (from kHeadroom on), and the failure that stopped the
    // reading, if any.
    std::int64_t read = 0;
    ByteBuffer bytes;
    std::exception_ptr failure;
  };

  // Widened bytes start this far into their buffer, so that the writer can put what it holds
  // back of the window before in front of them and write whole pages at once.
  static constexpr std::size_t kHeadroom = 4096;

  WindowVerifier();
  ~WindowVerifier();
  WindowVerifier(const WindowVerifier&) = delete;
  WindowVerifier& operator=(const WindowVerifier&) = delete;

  void Post(const Window& window);
  // The verdict on the oldest window posted; with `wait`, waits for it while one is being
  // checked. False when there is none (yet).
  bool Take(Verdict& verdict, bool wait);
  // Windows posted whose verdict has not been taken.
  std::size_t in_flight() const;
  // Forgets every window posted and returns once none is being read, so that their source may
  // close.
  void Discard();
  // Hands back the bytes of a widened window once written, to be filled again.
  void Recycle(ByteBuffer&& bytes);

 private:
  void Run(const std::stop_token& stop);
  Verdict Verify(const Window& window, unsigned generation);
  Verdict Widen(const Window& window, unsigned generation);
  struct Piece {
    std::size_t read = 0;     // bytes read from the source
    std::size_t written = 0;  // bytes they became
    bool widened = false;     // they held a lone LF
  };
  // Reads up to `want` bytes at `at` and writes them to `out` with every line ended by CR LF:
  // read into place and checked there when `in_place`, else read aside and widened at once.
  // The byte before `out` must be writable.
  Piece ReadPiece(const FileHandle& source, char* out, std::size_t want, std::int64_t at,
                  char previous, bool in_place, std::int64_t& lines);

  mutable std::mutex mutex_;
  std::condition_variable_any posted_;
  std::condition_variable checked_;
  std::deque<Window> windows_;
  std::deque<Verdict> verdicts_;
  bool busy_ = false;
  // Raised by Discard: a window of an older generation is dropped, even half read.
  std::atomic<unsigned> generation_{0};
  std::vector<ByteBuffer> spares_;
  // The last byte of the last window widened or found in form (the thread's own).
  char last_ = 0;
  ReadBuffer buffer_;
  std::jthread thread_;  // last, so that it starts after and stops before the rest
};

}  // namespace calvenor
