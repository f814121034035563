/*
 * Gives the folder walk its POSIX file system. Examine reads one folder's status, following a link
 * to its target. ListSubFolders lists a folder's subfolders in natural order as raw name bytes.
 * NativeWalkFileSystem hands out one shared instance.
 */
#include "fs/FolderWalk.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <utility>

#include "base/posix/SystemCalls.h"
#include "fs/Attributes.h"
#include "fs/NaturalOrder.h"
#include "fs/Paths.h"
#include "fs/posix/TargetStatus.h"

// The walk's file system on a POSIX system: status calls and folder listings.
namespace calvenor {
namespace {

class NativeFileSystem : public WalkFileSystem {
 public:
  Folder Examine(const QString& folder) override {
    Folder result;
    const QString entry = WithoutTrailingSeparators(folder);
    if (entry.isEmpty()) return result;
    const QByteArray native = NativePath(entry);
    struct stat own {};
    // If lstat fails, or a link's target cannot be read by stat, the Folder comes back
    // default-constructed.
    if (Sys().lstat(native.constData(), &own) != 0) return result;
    const bool is_link = S_ISLNK(own.st_mode);
    struct stat target = own;
    if (is_link && Sys().stat(native.constData(), &target) != 0) return result;
    // A link to a folder counts as existing, while a file of that name does not.
    result.exists = S_ISDIR(target.st_mode);
    const TargetStatus status = TargetStatusOf(target);
    result.attributes = AttributeValue(FileNameOfPath(entry), is_link, &status);
    result.is_root = IsRootFolder(entry);
    // Device and inode come from the target, so a link and the folder it points to give the same
    // pair.
    result.device = target.st_dev;
    result.inode = target.st_ino;
    return result;
  }

  // Returns 0, or the errno of a failed opendir or readdir. Names read before a readdir failure
  // are still appended to `names`.
  int ListSubFolders(const QString& folder, std::vector<QByteArray>& names) override {
    DIR* dir = Sys().opendir(NativePath(folder).constData());
    if (dir == nullptr) return errno;
    const int fd = Sys().dirfd(dir);
    std::vector<std::pair<QString, QByteArray>> found;
    int error = 0;
    for (;;) {
      // Clearing errno lets a null readdir tell the end of the listing (errno still 0) from a
      // failure.
      errno = 0;
      const dirent* entry = Sys().readdir(dir);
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
        is_folder = Sys().fstatat(fd, name, &target, 0) == 0 && S_ISDIR(target.st_mode);
      }
      if (is_folder) {
        const QByteArray bytes(name);
        // The text form is only used for sorting; the caller gets the raw bytes.
        found.emplace_back(QString::fromUtf8(bytes), bytes);
      }
    }
    Sys().closedir(dir);
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
      const int order = NaturalCompare(a.first, b.first);
      // Names equal in natural order fall back to byte order, so the order never depends on
      // listing order.
      return order != 0 ? order < 0 : a.second < b.second;
    });
    for (auto& [text, bytes] : found) names.push_back(std::move(bytes));
    return error;
  }
};

}  // namespace

WalkFileSystem& NativeWalkFileSystem() {
  // A function-local static, built on the first call and shared by every caller.
  static NativeFileSystem native;
  return native;
}

}  // namespace calvenor
