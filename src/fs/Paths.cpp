#include "fs/Paths.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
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

QByteArray NativePath(const QString& path) { return QFile::encodeName(path); }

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

bool SameFile(const QString& a, const QString& b) {
  if (a.isEmpty() || b.isEmpty()) return false;
  struct stat sa {
  }, sb{};
  const bool has_a = ::stat(NativePath(a).constData(), &sa) == 0;
  const bool has_b = ::stat(NativePath(b).constData(), &sb) == 0;
  if (has_a && has_b) return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
  return ResolvedPath(a) == ResolvedPath(b);
}

void DeleteFileFSO(const QString& path) {
  QFile file(path);
  file.setPermissions(file.permissions() | QFile::WriteOwner | QFile::WriteUser);
  file.remove();
}

void DeleteFileSafe(const QString& path) {
  if (path.isEmpty()) return;
  if (::unlink(NativePath(path).constData()) != 0) DeleteFileFSO(path);
}

}  // namespace calvenor
