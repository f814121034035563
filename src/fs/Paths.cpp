#include "fs/Paths.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFileInfo>

namespace calvenor {

QString CleanPath(const QString& path, PathDialect dialect) {
  const QChar sep = QLatin1Char(dialect.separator);
  QString result;
  result.reserve(path.size() + dialect.leading_run);
  qsizetype i = 0;
  if (!path.isEmpty() && path.front() == sep) {
    while (i < path.size() && path[i] == sep) ++i;
    result.fill(sep, dialect.leading_run);
  }
  while (i < path.size()) {
    result.append(path[i]);
    // A pair of separators leaves one; the scan then moves past the pair.
    if (path[i] == sep && i + 1 < path.size() && path[i + 1] == sep) ++i;
    ++i;
  }
  return result;
}

QString FileNameOfPath(const QString& path, PathDialect dialect) {
  const qsizetype last = path.lastIndexOf(QLatin1Char(dialect.separator));
  return last < 0 ? path : path.mid(last + 1);
}

QString WithoutTrailingSeparators(const QString& path) {
  QString entry = path;
  while (entry.size() > 1 && entry.endsWith(QLatin1Char(kSeparator))) entry.chop(1);
  return entry;
}

bool FolderExists(const QString& path) {
  if (path.isEmpty()) return false;
  struct stat info {};
  return ::stat(NativePath(path).constData(), &info) == 0 && S_ISDIR(info.st_mode);
}

namespace {

// The absolute path with its folder part resolved through links, for files that may not exist.
QString ResolvedPath(const QString& path) {
  const QFileInfo info(path);
  const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
  if (folder.isEmpty()) return QDir::cleanPath(info.absoluteFilePath());
  return QDir::cleanPath(folder + QLatin1Char('/') + info.fileName());
}

}  // namespace

SameFileTest::SameFileTest(const QString& target) : target_(target) {
  struct stat info {};
  exists_ = !target.isEmpty() && ::stat(NativePath(target).constData(), &info) == 0;
  device_ = info.st_dev;
  inode_ = info.st_ino;
}

bool SameFileTest::Matches(const QString& path) const {
  if (path.isEmpty() || target_.isEmpty()) return false;
  struct stat info {};
  const bool exists = ::stat(NativePath(path).constData(), &info) == 0;
  if (exists && exists_) return info.st_dev == device_ && info.st_ino == inode_;
  // A path that exists cannot name a target that does not, and the other way round.
  if (exists != exists_) return false;
  return ResolvedPath(path) == ResolvedPath(target_);
}

}  // namespace calvenor
