#pragma once

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <QString>
#include <csignal>
#include <string>
#include <vector>

#include "join/Encoding.h"
#include "join/FakeJoinHost.h"
#include "join/JoinCommand.h"
#include "support/CrLfModel.h"
#include "support/TestSupport.h"

namespace calvenor::testing {

// Options named by words: "header pad records bom source", "source=path", "skip=2",
// "source-header=name".
inline CsvOptions With(const std::string& words) {
  CsvOptions options;
  for (const QString& word :
       QString::fromStdString(words).split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
    const QString name = word.section(QLatin1Char('='), 0, 0);
    const QString value = word.section(QLatin1Char('='), 1);
    if (name == QLatin1String("header")) options.header_once = true;
    if (name == QLatin1String("pad")) options.pad = true;
    if (name == QLatin1String("records")) options.records = true;
    if (name == QLatin1String("bom")) options.bom = true;
    if (name == QLatin1String("source")) options.source_column = true;
    if (value == QLatin1String("path")) options.source_name = CsvOptions::SourceName::kPath;
    if (value == QLatin1String("stem")) options.source_name = CsvOptions::SourceName::kStem;
    if (name == QLatin1String("skip")) options.skip_lines = value.toLongLong();
    if (name == QLatin1String("source-header")) options.source_header = value;
    if (name == QLatin1String("union")) options.union_headers = true;
    if (name == QLatin1String("encoding")) EncodingByName(value, options.input_encoding);
  }
  return options;
}

// The engine's sizes at their smallest and at their defaults: reads of 1, 2, 7 and 64 bytes,
// kernel copies of a few bytes, files scanned on the second thread (read ahead there, or with 2
// bytes copied in the kernel window by window and checked there), and writes every few bytes.
// Reads then end inside CR LF pairs, marks and UTF-16 units, and lines are longer than a buffer
// or cross its end.
struct TuningRow {
  const char* name;
  JoinTuning tuning;
};

inline JoinTuning Tuned(std::size_t chunk, std::int64_t kernel_copy_min, std::int64_t pipeline_min,
                        std::size_t flush_size, bool copy_in_kernel = false) {
  return JoinTuning{.read_chunk = chunk,
                    .kernel_copy_min = kernel_copy_min,
                    .pipeline_min = pipeline_min,
                    .flush_size = flush_size,
                    .checkpoint_interval = {},
                    .copy_in_kernel = copy_in_kernel};
}

inline const std::vector<TuningRow> kTuningRows = {
    {"chunk 1", Tuned(1, 1, 0, 1)},
    {"chunk 2", Tuned(2, 3, 5, 2, true)},
    {"chunk 7", Tuned(7, 4, std::int64_t{1} << 40, 5)},
    {"chunk 64", Tuned(64, 16, 0, 64)},
    {"defaults", JoinTuning()},
};
// For files of megabytes, where reads of a few bytes would take too long.
inline const std::vector<TuningRow> kLargeTuningRows = {
    {"chunk 4099", Tuned(4099, 100, 0, 4096)},
    {"defaults", JoinTuning()},
};

// Limits the size of the files this process writes while it lives, as a full disk would: a
// write past the limit fails (EFBIG) instead of ending the process.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) : previous_handler_(std::signal(SIGXFSZ, SIG_IGN)) {
    getrlimit(RLIMIT_FSIZE, &saved_);
    struct rlimit limit = saved_;
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &saved_);
    std::signal(SIGXFSZ, previous_handler_);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  struct rlimit saved_ {};
  void (*previous_handler_)(int);
};

// Joins files written from bytes and reads the output back.
class JoinFixture : public ::testing::Test {
 protected:
  // Writes the files, joins them and returns the output bytes.
  std::string Join(const std::vector<std::string>& files, JoinDirection direction,
                   SeparatorChoice separator = {}) {
    host_ = FakeJoinHost();
    host_.direction = direction;
    host_.separator = separator;
    host_.folder = fixture_.MakeFolder(QStringLiteral("out"));
    host_.checkpoints_before_stop = checkpoints_before_stop_;
    command_.SetTuning(tuning_);
    for (std::size_t i = 0; i < files.size(); ++i) {
      host_.entries.append(
          fixture_.Write(QStringLiteral("in/%1.csv").arg(i), QByteArray::fromStdString(files[i])));
    }
    result_ = command_.StartJoining(host_, host_);
    return Fixture::Read(Output()).toStdString();
  }
  QString Output() const { return host_.folder + QStringLiteral("/joined.csv"); }

  Fixture fixture_;
  JoinCommand command_;
  FakeJoinHost host_;
  JoinResult result_;
  JoinTuning tuning_;
  int checkpoints_before_stop_ = -1;  // as FakeJoinHost's, for the hosts Join() makes
};

}  // namespace calvenor::testing
