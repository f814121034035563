/*
 * Splits dropped paths into folders, whose files come from the folder walk, and everything else,
 * which is added as given.
 */
#include "fs/DroppedPaths.h"

#include "fs/Paths.h"

namespace calvenor {

bool IsDroppedFolder(const QString& path) {
  // "data/" still yields the name "data", but "/" yields an empty name.
  return !FileNameOfPath(WithoutTrailingSeparators(path)).isEmpty() && FolderExists(path);
}

void AddDroppedPaths(const QStringList& paths, TaskHost& host, const AddPath& add,
                     WalkFileSystem& fs) {
  for (const QString& path : paths) {
    if (IsDroppedFolder(path)) {
      AddFolderFiles(path, QStringLiteral("*.*"), host, add, fs);
    } else {
      add(path);
    }
  }
}

}  // namespace calvenor
