#pragma once

#include <QString>

#include "base/FileHandle.h"
#include "fs/TemporaryFile.h"

namespace calvenor {

// Where a join's result goes, and how it is put in place.
//
// A regular file (or a name where nothing is yet) is written as a new file in its folder and
// put in its place, whole, when the join ends: until then the old file stays as it was (it may
// even be read as an input); a join that is cancelled, cannot write or reads nothing leaves it
// untouched and nothing of its own behind. The new file keeps the old one's permissions, and
// its owner and group where the caller may set them. Two joins into one folder each write their
// own file and the last to finish wins, whole. A link is followed: its target is replaced.
//
// Anything else that exists under the name (a device, a named pipe, /dev/fd/N, /dev/stdout)
// is written where it is, as `cat > path` would, as the join goes; so is a stream (standard
// output).
class OutputTarget {
 public:
  static OutputTarget File(QString path);
  // Writes to a copy of `fd`; `name` stands for it in messages.
  static OutputTarget Stream(int fd, QString name);

  OutputTarget(OutputTarget&& other) noexcept;
  OutputTarget& operator=(OutputTarget&&) = delete;
  OutputTarget(const OutputTarget&) = delete;
  ~OutputTarget();

  // The path of the result (or the stream's name), as messages show it.
  const QString& path() const { return path_; }
  // The file the result goes to, links followed (the path itself for a stream or a device).
  QString real_path() const { return real_path_.isEmpty() ? path_ : real_path_; }
  // True when the result is written as the join goes, not put in place at the end.
  bool is_stream() const { return kind_ == Kind::kStream || kind_ == Kind::kInPlace; }
  // The folder the result is put in (for a stream: the empty text).
  QString folder() const { return is_stream() ? QString() : folder_; }
  // Opens what the join writes: a new temporary file beside the result, or the stream or
  // device itself. Throws OutputFailure when that cannot be done.
  FileHandle Open();
  // Puts a finished result in place. When nothing was opened (no join ran) an old file is
  // removed. Throws OutputFailure.
  void Commit();
  // Removes the temporary file, if any; the old file stays as it was.
  void Discard() noexcept;
  // The words added to a failure of the output: what became of the old file.
  QString KeptNote() const;

 private:
  enum class Kind { kNew, kReplace, kInPlace, kStream, kRefused };
  OutputTarget(QString path, Kind kind) : path_(std::move(path)), kind_(kind) {}
  // Works out what the name stands for, following links.
  void Resolve();
  // Holds the folder of a file to be put in place.
  void OpenFolder();
  [[noreturn]] void Fail(const QString& doing, int error) const;

  QString path_;  // as the user named it
  Kind kind_;
  int error_ = 0;       // why a refused output is refused
  int stream_fd_ = -1;  // the stream, not owned
  QString real_path_;   // the file meant, links followed
  QString folder_;      // its folder, links followed
  QString name_;        // its name in that folder
  int folder_fd_ = -1;  // the folder, opened once, so a rename of it during the join is harmless
  TemporaryFile temporary_;
  bool opened_ = false;
};

}  // namespace calvenor
