/*
 * Reduces the file listing to bare names and drops each entry's attribute flag.
 */
#include "fs/FileHelpers.h"

namespace calvenor {

QStringList ListFiles(const QString& folder, const QString& pattern) {
  QStringList names;
  for (FileEntry& entry : ListFileEntries(folder, pattern)) names.append(std::move(entry.name));
  return names;
}

}  // namespace calvenor
