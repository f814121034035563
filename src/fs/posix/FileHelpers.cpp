#include "fs/FileHelpers.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>

#include "base/posix/SystemCalls.h"
#include "fs/Attributes.h"
#include "fs/FileNames.h"
#include "fs/NaturalOrder.h"
#include "fs/Paths.h"
#include "fs/Wildcard.h"
#include "fs/posix/TargetStatus.h"

namespace calvenor {

bool PathExists(const QString& path) {
  if (path.isEmpty()) return false;
  struct stat info {};
  return Sys().stat(NativePath(path).constData(), &info) == 0;
}

bool FileExists(const QString& path) {
  if (path.isEmpty()) return false;
  struct stat info {};
  return Sys().stat(NativePath(path).constData(), &info) == 0 && S_ISREG(info.st_mode);
}

namespace {

// Closes a directory stream when the listing ends, whichever way it ends.
class DirectoryStream {
 public:
  explicit DirectoryStream(const QString& folder)
      : dir_(Sys().opendir(NativePath(folder).constData())) {}
  ~DirectoryStream() {
    if (dir_ != nullptr) Sys().closedir(dir_);
  }
  DirectoryStream(const DirectoryStream&) = delete;
  DirectoryStream& operator=(const DirectoryStream&) = delete;
  DIR* get() const { return dir_; }

 private:
  DIR* dir_;
};

bool IsDotOrDotDot(const char* name) {
  return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

}  // namespace

std::vector<FileEntry> ListFileEntries(const QString& folder, const QString& pattern) {
  std::vector<FileEntry> entries;
  if (folder.isEmpty()) return entries;
  const DirectoryStream stream(folder);
  if (stream.get() == nullptr) return entries;
  const int fd = Sys().dirfd(stream.get());
  const QString prefix =
      folder.endsWith(QLatin1Char(kSeparator)) ? folder : folder + QLatin1Char(kSeparator);
  const WildcardPattern wildcard(pattern);
  entries.reserve(100);
  while (const dirent* entry = Sys().readdir(stream.get())) {
    if (IsDotOrDotDot(entry->d_name) || entry->d_type == DT_DIR) continue;
    // A name that is not valid UTF-8 cannot be written as a path and opened again.
    const std::optional<QString> name = DecodeNativeName(QByteArray(entry->d_name));
    if (!name || !wildcard.Matches(*name)) continue;
    // The name must also open as a file by its whole path, as the join will open it: a folder
    // may be listed without being entered, and a name may take the path past its limit.
    if (!FileExists(prefix + *name)) continue;
    const bool hidden = entry->d_name[0] == '.';
    if (entry->d_type == DT_REG && !hidden) {
      entries.push_back(FileEntry{*name, false});
      continue;
    }
    struct stat target {};
    if (Sys().fstatat(fd, entry->d_name, &target, 0) != 0 || !S_ISREG(target.st_mode)) continue;
    bool is_link = entry->d_type == DT_LNK;
    if (entry->d_type == DT_UNKNOWN) {
      struct stat own {};
      is_link =
          Sys().fstatat(fd, entry->d_name, &own, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(own.st_mode);
    }
    const TargetStatus status = TargetStatusOf(target);
    const int attributes = AttributeValue(*name, is_link, &status);
    entries.push_back(FileEntry{*name, attributes == (attribute::kHidden | attribute::kArchive)});
  }
  std::sort(entries.begin(), entries.end(),
            [](const FileEntry& a, const FileEntry& b) { return NaturalLess(a.name, b.name); });
  return entries;
}

}  // namespace calvenor
