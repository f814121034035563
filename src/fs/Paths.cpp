/*
 * Path helpers that work on the text alone: cleaning doubled separators, taking the last name, and
 * stripping trailing separators.
 */
#include "fs/Paths.h"

namespace calvenor {

QString CleanPath(const QString& path, PathDialect dialect) {
  const QChar sep = QLatin1Char(dialect.separator);
  QString result;
  result.reserve(path.size() + dialect.leading_run);
  qsizetype i = 0;
  if (!path.isEmpty() && path.front() == sep) {
    while (i < path.size() && path[i] == sep) ++i;
    // Example "///a" with the POSIX dialect: the run of three is skipped and one "/" is written.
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

}  // namespace calvenor
