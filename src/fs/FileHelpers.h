#pragma once

#include <QString>
#include <QStringList>
#include <vector>

// Stateless path tests and file listings shared by the folder commands, the sample files and
// start-up. None of them throws: every failure of the system gives a negative answer or leaves
// the name out.
namespace calvenor {

// True when the status (last-modified time) of `path` can be read; links are followed.
bool PathExists(const QString& path);

// True when `path` opens as an existing regular file (links followed). Folders, missing paths
// and special files (pipes, devices, sockets) give false. No read access is needed.
bool FileExists(const QString& path);

// The names of the files of `folder` (with or without a trailing separator) that match the
// wildcard `pattern` and pass FileExists, hidden files included, folders never, in natural
// order. The empty list for a missing or unreadable folder.
QStringList ListFiles(const QString& folder, const QString& pattern);

// A listed file and whether its attribute value is exactly 34 (hidden and archive: a dot-file
// that is neither a link nor read-only), which the folder add leaves out. The status of a file
// is read only where the directory entry does not already tell it (links, dot-files, file
// systems without entry types); every name is kept only when FileExists accepts its whole path.
struct FileEntry {
  QString name;
  bool hidden_archive_only = false;
};
std::vector<FileEntry> ListFileEntries(const QString& folder, const QString& pattern);

}  // namespace calvenor
