#pragma once

#include <QMetaObject>
#include <QStringList>
#include <mutex>
#include <vector>

#include "filelist/FileList.h"

namespace calvenor {

// A copy of the file list's texts that any thread may read while the list itself stays on the
// user-interface thread. It follows every insertion, removal, change and reset of the list as
// it happens, one change at a time, so a long list is never copied whole for each addition.
class FileListSnapshot {
 public:
  explicit FileListSnapshot(FileList& list);
  ~FileListSnapshot();
  FileListSnapshot(const FileListSnapshot&) = delete;
  FileListSnapshot& operator=(const FileListSnapshot&) = delete;

  int Count() const;
  // Entry `index`, 1 to Count(); the empty text outside that range.
  QString Text(int index) const;

 private:
  FileList& list_;
  mutable std::mutex mutex_;
  QStringList texts_;
  std::vector<QMetaObject::Connection> connections_;
};

}  // namespace calvenor
