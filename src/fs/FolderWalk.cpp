#include "fs/FolderWalk.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <set>
#include <utility>

#include "base/Procedure.h"
#include "fs/Attributes.h"
#include "fs/FileNames.h"
#include "fs/NaturalOrder.h"
#include "fs/Paths.h"

namespace calvenor {
namespace {

// Step numbers under which unexpected failures of the walk are reported.
constexpr int kStepExamine = 100;
constexpr int kStepListSubFolders = 102;

class NativeFileSystem : public WalkFileSystem {
 public:
  Folder Examine(const QString& folder) override {
    Folder result;
    const QString entry = WithoutTrailingSeparators(folder);
    if (entry.isEmpty()) return result;
    const QByteArray native = NativePath(entry);
    struct stat own {};
    if (::lstat(native.constData(), &own) != 0) return result;
    const bool is_link = S_ISLNK(own.st_mode);
    struct stat target = own;
    if (is_link && ::stat(native.constData(), &target) != 0) return result;
    result.exists = S_ISDIR(target.st_mode);
    result.attributes = AttributeValue(FileNameOfPath(entry), is_link, &target);
    result.is_root = IsRootFolder(entry);
    result.device = target.st_dev;
    result.inode = target.st_ino;
    return result;
  }

  int ListSubFolders(const QString& folder, std::vector<QByteArray>& names) override {
    DIR* dir = ::opendir(NativePath(folder).constData());
    if (dir == nullptr) return errno;
    const int fd = ::dirfd(dir);
    std::vector<std::pair<QString, QByteArray>> found;
    int error = 0;
    for (;;) {
      errno = 0;
      const dirent* entry = ::readdir(dir);
      if (entry == nullptr) {
        error = errno;
        break;
      }
      const char* name = entry->d_name;
      if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) continue;
      bool is_folder = entry->d_type == DT_DIR;
      // Only links and entries of unknown type need a status call to tell a folder.
      if (entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN) {
        struct stat target {};
        is_folder = ::fstatat(fd, name, &target, 0) == 0 && S_ISDIR(target.st_mode);
      }
      if (is_folder) {
        const QByteArray bytes(name);
        found.emplace_back(QString::fromUtf8(bytes), bytes);
      }
    }
    ::closedir(dir);
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
      const int order = NaturalCompare(a.first, b.first);
      return order != 0 ? order < 0 : a.second < b.second;
    });
    for (auto& [text, bytes] : found) names.push_back(std::move(bytes));
    return error;
  }
};

// Listing failures that make a folder vanish from the result: access denied, or the path is
// gone. Any other failure keeps the folder with the subfolders seen so far.
bool IsDeniedOrMissing(int error) {
  return error == EACCES || error == EPERM || error == ENOENT || error == ENOTDIR;
}

class Walk {
 public:
  Walk(TaskHost& host, WalkFileSystem& fs)
      : procedure_(QString::fromLatin1(location::kFolderWalk), host), fs_(fs) {}

  enum class Outcome { kKept, kLeftOut };

  // Examines one folder and, when `enter`, appends its walkable subfolders to `next`. An entry
  // of the caller's list (`given`) is only ever removed when it cannot be read; a found folder
  // is also left out when it is gone, hidden and system, or entered before.
  Outcome Visit(const QString& path, bool given, bool enter, std::vector<QString>& next) {
    procedure_.Checkpoint();
    WalkFileSystem::Folder info;
    const Outcome vanished = given ? Outcome::kKept : Outcome::kLeftOut;
    if (!procedure_.Step(kStepExamine, [&] { info = fs_.Examine(path); })) return vanished;
    if (!info.exists) return vanished;
    const bool hidden_system = !info.is_root && (info.attributes == 22 || info.attributes == 1046);
    if (hidden_system) return vanished;
    if (!enter || NativePath(path).size() >= kPathMax) return Outcome::kKept;
    if (!entered_.emplace(info.device, info.inode).second) return vanished;

    std::vector<QByteArray> names;
    int error = 0;
    procedure_.Step(kStepListSubFolders, [&] { error = fs_.ListSubFolders(path, names); });
    // A folder that cannot be read vanishes with everything below it.
    if (IsDeniedOrMissing(error)) return Outcome::kLeftOut;
    for (const QByteArray& name : names) {
      procedure_.Checkpoint();
      if (name.size() >= kPathMax || name == "." || name == "..") continue;
      const std::optional<QString> text = DecodeNativeName(name);
      if (!text || HasUnsupportedChars(*text)) continue;
      next.push_back(path + *text + QLatin1Char(kSeparator));
    }
    return Outcome::kKept;
  }

 private:
  Procedure procedure_;
  WalkFileSystem& fs_;
  std::set<std::pair<dev_t, ino_t>> entered_;
};

}  // namespace

WalkFileSystem& NativeWalkFileSystem() {
  static NativeFileSystem native;
  return native;
}

void GetSubDirectories2016(FolderWalkList& list, bool recurse, TaskHost& host, WalkFileSystem& fs) {
  Walk walk(host, fs);
  FolderWalkList result;
  std::vector<QString> next;
  for (const QString& folder : std::as_const(list)) {
    if (walk.Visit(folder, true, true, next) == Walk::Outcome::kKept) result.append(folder);
  }
  // Level by level: each level's folders were found in the order of their parents.
  while (!next.empty()) {
    std::vector<QString> level;
    level.swap(next);
    for (const QString& folder : level) {
      if (walk.Visit(folder, false, recurse, next) == Walk::Outcome::kKept) result.append(folder);
    }
  }
  list = std::move(result);
}

}  // namespace calvenor
