#pragma once

#include <QString>

// Windows-style attribute values for files and folders of this platform, so that the folder
// commands can keep their whole-value rules (a hidden-and-system folder is 22). A Windows build
// would read the real attributes here instead.
namespace calvenor {

namespace attribute {
inline constexpr int kReadOnly = 1;
inline constexpr int kHidden = 2;
inline constexpr int kSystem = 4;  // never set on this platform
inline constexpr int kDirectory = 16;
inline constexpr int kArchive = 32;
inline constexpr int kReparsePoint = 1024;
}  // namespace attribute

// What the status of an entry's target tells, as far as its attribute value needs it.
struct TargetStatus {
  bool is_folder = false;
  bool is_regular = false;
  bool owner_may_write = false;
};

// The value for an entry called `name`: `is_link` when the entry itself is a symbolic link,
// `target` the status of what it leads to (nullptr when that cannot be read, e.g. a dangling
// link). A dot-name is hidden; a regular file carries the archive bit; a folder the directory
// bit; read-only means the owner may not write.
int AttributeValue(const QString& name, bool is_link, const TargetStatus* target);

// True for the root of the file system ("/", also written "//"): it is walked whatever its
// attributes, like a drive root.
bool IsRootFolder(const QString& path);

}  // namespace calvenor
