/*
 * Builds a Windows-style attribute value from a name, a link flag and the target's status, and
 * tests whether a path is the root.
 */
#include "fs/Attributes.h"

#include "fs/Paths.h"

namespace calvenor {

int AttributeValue(const QString& name, bool is_link, const TargetStatus* target) {
  int value = 0;
  if (name.startsWith(QLatin1Char('.'))) value |= attribute::kHidden;
  if (is_link) value |= attribute::kReparsePoint;
  // Without a readable target, only the hidden and link bits can be set.
  if (target != nullptr) {
    if (target->is_folder) value |= attribute::kDirectory;
    if (target->is_regular) value |= attribute::kArchive;
    if (!target->owner_may_write) value |= attribute::kReadOnly;
  }
  return value;
}

bool IsRootFolder(const QString& path) {
  if (path.isEmpty()) return false;
  for (const QChar c : path) {
    // Any other character, as in "/a", means the path is not the root.
    if (c != QLatin1Char(kSeparator)) return false;
  }
  return true;
}

}  // namespace calvenor
