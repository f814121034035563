#pragma once

#include <QString>

#include "base/FileHandle.h"

namespace calvenor {

// Opens `folder` to make temporary files in and to put results in place, by descriptor, so that
// a rename of the folder meanwhile is harmless. Returns -1 and leaves the reason in errno when
// it cannot be opened.
int OpenFolderDescriptor(const QString& folder);
// Closes a descriptor of OpenFolderDescriptor.
void CloseFolderDescriptor(int fd) noexcept;

// A file of the program's own beside a user's file: unnamed where the file system allows
// (O_TMPFILE), so that nothing of it outlives the run however the run ends, else under a
// hidden name that carries the run's process id, so that a later run can tell it is left over.
class TemporaryFile {
 public:
  TemporaryFile() = default;
  TemporaryFile(TemporaryFile&& other) noexcept;
  TemporaryFile& operator=(TemporaryFile&& other) noexcept;
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;
  ~TemporaryFile() { Remove(); }

  // Creates one in the open folder `folder_fd`, for writing; a named one when `unnamed` is
  // false (it must outlive its descriptors). Its name starts with "." and `stem`. Failures throw
  // OutputFailure with `doing` and `shown_path`, never the temporary's own name.
  static TemporaryFile Create(int folder_fd, const QString& stem, bool unnamed,
                              const QString& doing, const QString& shown_path);
  // As Create, but tells a failure by its errno value (0: created).
  static int TryCreate(int folder_fd, const QString& stem, bool unnamed, const QString& shown_path,
                       TemporaryFile& created);

  // The handle to write (and read) it through; the temporary keeps its own copy of the
  // descriptor, so that an unnamed file lives on after the handle is closed.
  FileHandle& file() { return file_; }
  bool named() const { return !name_.isEmpty(); }
  // A handle that reads the file from its start, once it is written and its writing handle
  // closed. An unnamed file is handed over (it lives as long as that handle); a named one is
  // opened again by its name. Failures throw StepFailure naming `shown_path`.
  FileHandle OpenForReading(const QString& shown_path);
  // Gives the file the name `name` in its folder, replacing what has that name (a link is
  // replaced, not its target). Returns 0, or the error of the failing call; the temporary is
  // gone either way.
  int Install(const QString& name);
  // Removes a named temporary; drops an unnamed one.
  void Remove() noexcept;

 private:
  int folder_fd_ = -1;  // not owned
  int keep_fd_ = -1;    // keeps an unnamed file alive until it is linked in
  QString name_;        // the hidden name, for a named temporary
  FileHandle file_;
};

// Removes, from the open folder `folder_fd`, the named temporaries of runs that no longer run.
// Failures change nothing.
void RemoveLeftoverTemporaries(int folder_fd);

}  // namespace calvenor
