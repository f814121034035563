#pragma once

#include <QString>

#include "base/FileHandle.h"

namespace calvenor {

// Creates a new file named `stem` followed by a random suffix, exclusively (see
// FileHandle::CreateNew), and stores its path in `created`. Failures throw OutputFailure naming
// `shown_path`.
FileHandle CreateUniqueFile(const QString& stem, const QString& shown_path, QString& created);

// Where a join's result goes, and how it is put in place.
//
// A file is written under a new temporary name in its own folder and renamed over its path
// when the join ends. Until then the old file stays as it was (it may even be read as an input);
// a join that is cancelled or cannot write leaves it untouched and removes the temporary file.
// Two joins into one folder each write their own file and the last to finish wins, whole. The
// rename replaces a link of that name, never its target.
//
// A stream (standard output) is written as the join goes, with no temporary file.
class OutputTarget {
 public:
  static OutputTarget File(QString path);
  // Writes to a copy of `fd`; `name` stands for it in messages.
  static OutputTarget Stream(int fd, QString name);

  OutputTarget(OutputTarget&& other) noexcept;
  OutputTarget& operator=(OutputTarget&&) = delete;
  OutputTarget(const OutputTarget&) = delete;
  ~OutputTarget() { Discard(); }

  // The path of the result (or the stream's name), as messages show it.
  const QString& path() const { return path_; }
  bool is_stream() const { return fd_ >= 0; }
  // Opens what the join writes: a new temporary file beside the path, or the stream. Throws
  // OutputFailure when the folder refuses the file.
  FileHandle Open();
  // Puts a finished result in place. When nothing was opened the result is empty and an old
  // file of that name is removed (a link, not its target). Throws OutputFailure.
  void Commit();
  // Removes the temporary file, if any; the old file stays as it was.
  void Discard() noexcept;

 private:
  OutputTarget(QString path, int fd) : path_(std::move(path)), fd_(fd) {}
  // The words added to a failure of the output: what became of the old file.
  QString KeptNote() const;

  QString path_;
  int fd_ = -1;
  QString temporary_;  // the file being written, until it is renamed or removed
};

}  // namespace calvenor
