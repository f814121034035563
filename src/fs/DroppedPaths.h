#pragma once

#include <QString>
#include <QStringList>

#include "fs/AddFolder.h"

// Paths dropped on the list (or named to the command line), each a file or a folder.
namespace calvenor {

// True when a dropped path names a folder. A path without a last name, such as the root "/", is
// taken as a file, as the system's name lookup finds nothing for it.
bool IsDroppedFolder(const QString& path);

// Handles dropped paths in order: a folder's files (every file, "*.*") in place of the folder,
// each folder walked on its own; anything else appended exactly as dropped, without cleaning
// or any test. Runs on any thread; throws Cancelled when the host asks to stop, and lets any
// other failure of `add` through to the caller (a drop reports nothing of its own).
void AddDroppedPaths(const QStringList& paths, TaskHost& host, const AddPath& add,
                     WalkFileSystem& fs = NativeWalkFileSystem());

}  // namespace calvenor
