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

int GetAttributes(const QString& path) {
  if (path.isEmpty()) return -1;
  // A trailing separator would make lstat follow a link; the entry itself is meant.
  QString entry = path;
  while (entry.size() > 1 && entry.endsWith(QLatin1Char(kSeparator))) entry.chop(1);
  const QByteArray native = NativePath(entry);
  struct stat own {};
  if (::lstat(native.constData(), &own) != 0) return -1;
  const bool is_link = S_ISLNK(own.st_mode);
  struct stat target {};
  const bool has_target = !is_link || ::stat(native.constData(), &target) == 0;
  return AttributeValue(FileNameOfPath(entry), is_link,
                        has_target ? (is_link ? &target : &own) : nullptr);
}

}  // namespace calvenor
