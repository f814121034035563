#include "fs/FolderWalk.h"

#include <algorithm>
#include <cerrno>
#include <set>
#include <utility>

#include "base/Procedure.h"
#include "fs/FileNames.h"
#include "fs/Paths.h"

namespace calvenor {
namespace {

// Step numbers under which unexpected failures of the walk are reported.
constexpr int kStepExamine = 100;
constexpr int kStepListSubFolders = 102;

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
      const std::optional<QString> text = SupportedNativeName(name);
      if (!text) continue;
      next.push_back(path + *text + QLatin1Char(kSeparator));
    }
    return Outcome::kKept;
  }

 private:
  Procedure procedure_;
  WalkFileSystem& fs_;
  std::set<std::pair<std::uint64_t, std::uint64_t>> entered_;
};

}  // namespace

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
