#include "fs/Attributes.h"

#include "fs/Paths.h"

namespace calvenor {

int AttributeValue(const QString& name, bool is_link, const struct stat* target) {
  int value = 0;
  if (name.startsWith(QLatin1Char('.'))) value |= attribute::kHidden;
  if (is_link) value |= attribute::kReparsePoint;
  if (target != nullptr) {
    if (S_ISDIR(target->st_mode)) value |= attribute::kDirectory;
    if (S_ISREG(target->st_mode)) value |= attribute::kArchive;
    if ((target->st_mode & S_IWUSR) == 0) value |= attribute::kReadOnly;
  }
  return value;
}

bool IsRootFolder(const QString& path) {
  if (path.isEmpty()) return false;
  for (const QChar c : path) {
    if (c != QLatin1Char(kSeparator)) return false;
  }
  return true;
}

}  // namespace calvenor
