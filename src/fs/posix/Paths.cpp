#include "fs/Paths.h"

#include <sys/stat.h>

#include <QDir>
#include <QFileInfo>

#include "base/posix/SystemCalls.h"

// The folder test and the same-file test, which read file status.
namespace calvenor {

bool FolderExists(const QString& path) {
  if (path.isEmpty()) return false;
  struct stat info {};
  return Sys().stat(NativePath(path).constData(), &info) == 0 && S_ISDIR(info.st_mode);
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
  exists_ = !target.isEmpty() && Sys().stat(NativePath(target).constData(), &info) == 0;
  device_ = info.st_dev;
  inode_ = info.st_ino;
}

bool SameFileTest::Matches(const QString& path) const {
  if (path.isEmpty() || target_.isEmpty()) return false;
  struct stat info {};
  const bool exists = Sys().stat(NativePath(path).constData(), &info) == 0;
  if (exists && exists_) return info.st_dev == device_ && info.st_ino == inode_;
  // A path that exists cannot name a target that does not, and the other way round.
  if (exists != exists_) return false;
  return ResolvedPath(path) == ResolvedPath(target_);
}

}  // namespace calvenor
