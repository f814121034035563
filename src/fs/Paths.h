#pragma once

#include <QString>

#include "base/NativePath.h"

// Path rules of this platform: the separator, cleaning doubled separators, the last path
// component, and the folder test. The Windows dialect stays available for a Windows build.
namespace calvenor {

struct PathDialect {
  char separator;
  // How many separators a leading run of separators becomes (two keep a network share's prefix).
  int leading_run;
};

inline constexpr PathDialect kPosixPaths{'/', 1};
inline constexpr PathDialect kWindowsPaths{'\\', 2};
inline constexpr PathDialect kNativePaths = kPosixPaths;
inline constexpr char kSeparator = kNativePaths.separator;

// Removes doubled separators in one left-to-right pass without re-scanning ("///" becomes "//");
// a leading run of separators becomes exactly `leading_run` of them. The empty text stays empty.
QString CleanPath(const QString& path, PathDialect dialect = kNativePaths);

// The part of `path` after its last separator; the whole text when it has none.
QString FileNameOfPath(const QString& path, PathDialect dialect = kNativePaths);

// The entry itself rather than its contents: `path` without trailing separators, so that lstat
// sees a link as a link. The root stays "/"; the empty text stays empty.
QString WithoutTrailingSeparators(const QString& path);

// True when `path` names an existing folder (a trailing or doubled separator is fine). Never
// throws; every failure answers false.
bool FolderExists(const QString& path);

// Tells whether paths name one given file: the same device and inode when both exist, else the
// same absolute path once links in the folder part are resolved. The file is looked up once.
class SameFileTest {
 public:
  explicit SameFileTest(const QString& target);
  bool Matches(const QString& path) const;

 private:
  QString target_;
  bool exists_ = false;
  unsigned long long device_ = 0;
  unsigned long long inode_ = 0;
};

}  // namespace calvenor
