#include "fs/AddFolder.h"

#include "fs/FileHelpers.h"
#include "fs/Paths.h"

namespace calvenor {

void AddFolderFiles(const QString& folder, const QString& pattern, TaskHost& host,
                    const AddPath& add, WalkFileSystem& fs) {
  // An empty text names no folder; it must not become the root.
  if (folder.isEmpty()) return;
  const QChar separator = QLatin1Char(kSeparator);
  // For the root this gives "//"; the doubled separator is cleaned when the paths are added.
  FolderWalkList list{folder + separator};
  GetSubDirectories2016(list, true, host, fs);
  for (const QString& entry : std::as_const(list)) {
    if (!host.Checkpoint()) throw Cancelled{};
    const QString path = entry.chopped(1);
    // The listing keeps only what opens as a file and tells the attribute test from the same
    // look at each entry, so nothing is asked twice.
    for (const FileEntry& file : ListFileEntries(path, pattern)) {
      if (file.name.startsWith(QLatin1Char('~'))) continue;
      if (file.hidden_archive_only) continue;
      add(CleanPath(path + separator + file.name));
    }
  }
}

}  // namespace calvenor
