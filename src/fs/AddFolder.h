#pragma once

#include <QString>
#include <functional>

#include "fs/FolderWalk.h"

namespace calvenor {

// Receives each path a command adds to the file list. A worker thread's caller marshals it to
// the thread that owns the list.
using AddPath = std::function<void(const QString&)>;

// Adds, through `add`, every file of `folder` (given without trailing separator, as a folder
// browser or a drop gives it) and of every walkable folder below it whose name matches the
// wildcard `pattern`: the start folder's files first, then each subfolder's in the walk's
// order, each folder's in listing order. Names beginning with "~" (lock and backup files) and
// files whose attribute value is exactly 34 (hidden and archive: an ordinary dot-file) are left
// out; every path passes through CleanPath. No duplicate test; an empty folder text adds
// nothing. Runs on any thread; throws Cancelled when the host asks to stop at a checkpoint.
void AddFolderFiles(const QString& folder, const QString& pattern, TaskHost& host,
                    const AddPath& add, WalkFileSystem& fs = NativeWalkFileSystem());

}  // namespace calvenor
