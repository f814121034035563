#pragma once

#include <QByteArray>
#include <QStringList>
#include <cstdint>
#include <vector>

#include "base/TaskHost.h"

// The recursive folder walk behind "Add All CSV File(s) In Folder" and folder drops.
namespace calvenor {

// Folder paths, each ending in the separator. The caller puts the start folder in; the walk
// appends every walkable folder below it, breadth-first.
using FolderWalkList = QStringList;

// What the walk asks of the file system. The native one reads the disk; tests wrap it to stage
// attribute values this platform never produces (hidden and system) and failures.
class WalkFileSystem {
 public:
  struct Folder {
    bool exists = false;  // the path names a folder (FolderExists)
    int attributes = -1;  // Windows-style value, -1 when unreadable
    bool is_root = false;
    std::uint64_t device = 0;  // identity of the folder a path leads to, links followed
    std::uint64_t inode = 0;
  };

  virtual ~WalkFileSystem() = default;
  virtual Folder Examine(const QString& folder) = 0;
  // Appends the names of the direct subfolders of `folder` (links to folders included) in
  // listing order, as the system gives them. Returns 0, or the errno of a failure; names seen
  // before a failure stay.
  virtual int ListSubFolders(const QString& folder, std::vector<QByteArray>& names) = 0;
};

WalkFileSystem& NativeWalkFileSystem();

// Appends to `list` every folder below its entries: first their direct subfolders in listing
// order, then the next level grouped by parent in the parents' order, and so on (only the first
// level when `recurse` is false). Left out, with everything below them: folders whose attribute
// value is exactly 22 or 1046 (hidden and system; never a root), names with unsupported
// characters or at the path limit, "." and "..", folders already entered (same device and
// inode, so link cycles end) and folders that cannot be read, which are also removed when they
// are entries of `list` itself. A folder whose path is at the path limit is kept but not
// entered. Unexpected failures are reported through `host` with the walk's location tag and
// the walk goes on; a checkpoint is passed for every folder examined and every subfolder seen.
// Runs on any thread; it touches nothing but `list`.
void GetSubDirectories2016(FolderWalkList& list, bool recurse, TaskHost& host,
                           WalkFileSystem& fs = NativeWalkFileSystem());

}  // namespace calvenor
