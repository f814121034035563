#pragma once

#include <QCache>
#include <QObject>
#include <QSet>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

#include "app/WindowWorker.h"
#include "filelist/FileList.h"
#include "join/FileCheck.h"

namespace calvenor {

// What one check of a file found: its check, or why there is none.
struct EntryCheck {
  std::optional<FileCheck> check;
  QString failure;  // why the file could not be read, or was not
  // A large file is read only when its tooltip asks: this is its place until then.
  bool deferred = false;
};

// The tooltip's text under an entry's path: one "name: value" line per column of the check.
// `first` is the first entry's check, which the header is compared with; null when the entry is
// the first one itself.
QString EntryCheckText(const QString& path, const FileCheck& check, const FileCheck* first);

// The tooltip says this until an entry's check is ready.
inline constexpr char kBeingChecked[] = "Being checked...";
// Said of a folder, a pipe or a device: reading it here would take its data from the join.
inline constexpr char kNotRegularFile[] = "Not checked: not a regular file";
// Said of an entry while the first entry's check, which its header is compared with, is awaited.
inline constexpr char kFirstBeingChecked[] =
    "Header against the first file's: once that file is checked";

// Checks the files of the window's list on a worker thread, so that each entry's tooltip can tell
// what is in its file (encoding, line ends, counts, delimiter, header against the first entry's)
// without the window ever waiting for a disk. Entries are checked as they are added, newest first,
// one at a time (large files when their tooltip asks); at most kMaxQueued wait, so a list of a
// hundred thousand files costs no more than a short one: the rest are checked when their tooltip
// asks. Checks of entries that left the list are dropped, and results are kept within a memory
// budget, least recently shown first out. Only regular files are read, and only read: a pipe added
// to the list keeps its data for the join.
class EntryChecks : public QObject {
  Q_OBJECT

 public:
  using Check = std::function<FileCheck(const QString& path)>;

  // How many checks wait at most, and the bytes the kept results may take.
  static constexpr qsizetype kMaxQueued = 256;
  static constexpr qsizetype kKeptBytes = qsizetype{32} << 20;
  // A file larger than this is checked only when its tooltip is shown: a check reads the whole
  // file and cannot be interrupted, and one running when a join starts would slow the join.
  static constexpr qint64 kLargeFile = qint64{64} << 20;

  // `check` runs on the worker thread (tests put a scripted one in place of CheckFile).
  explicit EntryChecks(FileList& list, Check check = CheckFile, QObject* parent = nullptr);
  ~EntryChecks() override;

  // The lines an entry's tooltip shows under its path: its check, kBeingChecked or why it has
  // none. Asks for a check that is neither known nor waiting, ahead of the others.
  QString Describe(int entry);

  // While paused (a join runs) no new check starts, so that the join has the disks to itself.
  void SetPaused(bool paused);
  // Drops every waiting check and returns at once, also while a check runs: that check is left to
  // finish on its own and its result is dropped.
  void Stop();

  // How many checks wait or run (user-interface thread).
  qsizetype Outstanding() const { return requested_.size(); }

 signals:
  // Results arrived: a tooltip on the screen may have more to say.
  void Checked();

 private:
  // What the user-interface thread and the worker share; the worker's job holds it on its own,
  // so that a check left to finish at Stop reaches nothing that was freed.
  struct Queue;

  // `asked`: by a tooltip, so a large file is read too.
  void Request(const QString& path, bool asked = false);
  void Drain(const std::shared_ptr<Queue>& queue);
  void Drop(const QStringList& paths);
  void DropAll();
  void Deliver();
  void RowsAdded(int first, int last);
  void RowsLeaving(int first, int last);
  void RowsLeft();

  FileList& list_;
  std::shared_ptr<Queue> queue_;
  QCache<QString, EntryCheck> known_{kKeptBytes};
  QSet<QString> requested_;  // waiting or running, and not dropped since
  QStringList leaving_;      // known or requested texts of the rows being removed
  WindowWorker worker_;      // last: its thread starts once everything it uses is built
};

}  // namespace calvenor
