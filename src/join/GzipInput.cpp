/*
 * Decompresses gzip input as a ReadFilter. Each Read pulls compressed bytes through read_raw into
 * a 256 KiB buffer and inflates them into the caller's buffer, one member after another, as
 * concatenated gzip files hold them. Every failure throws StepFailure naming the path.
 */
#include "join/GzipInput.h"

#include <zlib.h>

#include <vector>

#include "base/Failures.h"

namespace calvenor {

namespace {

constexpr std::size_t kInputSize = std::size_t{256} << 10;

class GzipFilter : public ReadFilter {
 public:
  explicit GzipFilter(QString path) : path_(std::move(path)), input_(kInputSize) {
    // 16 + MAX_WBITS: gzip data with its header and trailer checked.
    if (inflateInit2(&stream_, 16 + MAX_WBITS) != Z_OK) Fail("zlib could not start");
  }
  ~GzipFilter() override { inflateEnd(&stream_); }
  GzipFilter(const GzipFilter&) = delete;
  GzipFilter& operator=(const GzipFilter&) = delete;

  std::size_t Read(char* buffer, std::size_t size,
                   const std::function<std::size_t(char*, std::size_t)>& read_raw) override {
    if (size == 0 || done_) return 0;
    stream_.next_out = reinterpret_cast<Bytef*>(buffer);
    // avail_out is a uInt, so one call fills at most 1 GiB of the request.
    stream_.avail_out = static_cast<uInt>(std::min<std::size_t>(size, 1u << 30));
    const uInt asked = stream_.avail_out;
    // Loops until at least one byte is produced, so apart from a zero size a return of 0 means
    // only that the data ended after a whole member.
    while (stream_.avail_out == asked) {
      if (stream_.avail_in == 0) {
        const std::size_t got = read_raw(input_.data(), input_.size());
        if (got == 0) {
          // The data ended: whole after a member's end, cut short inside one.
          if (member_ended_) {
            done_ = true;
            return 0;
          }
          Fail("the gzip data is cut short");
        }
        stream_.next_in = reinterpret_cast<Bytef*>(input_.data());
        stream_.avail_in = static_cast<uInt>(got);
      }
      // The reset waits until more input arrives, so data that ends right after a member finishes
      // cleanly instead of starting an empty member.
      if (member_ended_) {
        // Another member follows the one that ended (as `cat a.gz b.gz` makes).
        if (inflateReset(&stream_) != Z_OK) Fail("zlib could not go on");
        member_ended_ = false;
      }
      const int result = inflate(&stream_, Z_NO_FLUSH);
      if (result == Z_STREAM_END) {
        member_ended_ = true;
      } else if (result != Z_OK && result != Z_BUF_ERROR) {
        Fail(stream_.msg != nullptr ? stream_.msg : "the gzip data is damaged");
      }
    }
    return asked - stream_.avail_out;
  }

 private:
  [[noreturn]] void Fail(const char* reason) const {
    throw StepFailure(QStringLiteral("Cannot read ") + path_ + QStringLiteral(": ") +
                      QString::fromLatin1(reason));
  }

  QString path_;
  z_stream stream_{};
  std::vector<char> input_;
  bool member_ended_ = false;
  bool done_ = false;
};

}  // namespace

bool LooksGzip(const unsigned char* first, std::size_t size) {
  return size >= 2 && first[0] == 0x1F && first[1] == 0x8B;
}

std::unique_ptr<ReadFilter> MakeGzipFilter(const QString& path) {
  return std::make_unique<GzipFilter>(path);
}

}  // namespace calvenor
