#include "app/EntryChecks.h"

#include <QFileInfo>
#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <utility>
#include <vector>

namespace calvenor {

namespace {

// How long Stop waits for a running check before leaving it to finish on its own: a check reads
// its file to the end and cannot be interrupted, and closing the window must not wait for it.
constexpr std::chrono::milliseconds kStopPatience{100};
// Up to this many texts leaving the list are looked up one by one; more are looked up in a set.
constexpr qsizetype kLookupsWithoutSet = 8;
// What a kept result costs beyond its texts.
constexpr qsizetype kResultOverhead = 256;

QString HeaderAgainstFirst(const QString& value) {
  return QStringLiteral("Header against the first file's: ") + value;
}

// The check's lines, the header's last.
QStringList CheckLines(const QString& path, const FileCheck& check, const FileCheck* first) {
  const QStringList cells = FileCheckRow(path, check, first).split(QLatin1Char('\t'));
  // The row's cells: file, encoding, line ends, lines, records, fields, delimiter, header.
  static const char* const kNames[] = {
      "Encoding", "Line ends", "Lines", "Records", "Fields in the first record", "Delimiter"};
  constexpr qsizetype kCells = 8;
  if (cells.size() != kCells) return {cells.mid(1).join(QStringLiteral(", "))};
  QStringList lines;
  for (qsizetype i = 1; i < kCells - 1; ++i) {
    if (!cells.at(i).isEmpty()) {
      lines.append(QString::fromLatin1(kNames[i - 1]) + QStringLiteral(": ") + cells.at(i));
    }
  }
  lines.append(first == nullptr ? QStringLiteral("Header: the others are compared with it")
                                : HeaderAgainstFirst(cells.at(kCells - 1)));
  return lines;
}

EntryCheck CheckOne(const EntryChecks::Check& check, const QString& path, bool asked) {
  EntryCheck result;
  // A pipe or a device would hand its data to the check instead of the join, or never end.
  const QFileInfo info(path);
  if (info.exists() && !info.isFile()) {
    result.failure = QString::fromLatin1(kNotRegularFile);
    return result;
  }
  if (!asked && info.size() > EntryChecks::kLargeFile) {
    result.deferred = true;
    return result;
  }
  try {
    result.check = check(path);
  } catch (const std::exception& failure) {
    // The engine's text names the path, what could not be done and the system's reason.
    result.failure = QString::fromStdString(failure.what());
  } catch (...) {
    result.failure = QStringLiteral("Cannot be read");
  }
  return result;
}

qsizetype Cost(const QString& path, const EntryCheck& result) {
  qsizetype cost = kResultOverhead + 2 * (path.size() + result.failure.size());
  if (result.check) {
    cost += static_cast<qsizetype>(result.check->header.size()) +
            2 * (result.check->encoding.size() + result.check->line_ends.size());
  }
  return cost;
}

}  // namespace

QString EntryCheckText(const QString& path, const FileCheck& check, const FileCheck* first) {
  return CheckLines(path, check, first).join(QLatin1Char('\n'));
}

struct EntryChecks::Queue {
  explicit Queue(Check check_file) : check(std::move(check_file)) {}

  const Check check;
  std::mutex mutex;
  std::condition_variable wake;
  std::deque<QString> waiting;  // the newest at the back
  QSet<QString> asked;          // waiting paths that a tooltip asked for
  std::vector<std::pair<QString, EntryCheck>> done;
  bool paused = false;
  bool stopped = false;
  bool draining = false;    // a drain job is queued or running
  bool delivering = false;  // a delivery of `done` is posted
};

EntryChecks::EntryChecks(FileList& list, Check check, QObject* parent)
    : QObject(parent),
      list_(list),
      queue_(std::make_shared<Queue>(std::move(check))),
      worker_(this, [queue = queue_] {
        {
          std::lock_guard lock(queue->mutex);
          queue->stopped = true;
          queue->waiting.clear();
          queue->asked.clear();
        }
        queue->wake.notify_all();
      }) {
  connect(&list_, &FileList::rowsInserted, this,
          [this](const QModelIndex&, int first, int last) { RowsAdded(first, last); });
  connect(&list_, &FileList::rowsAboutToBeRemoved, this,
          [this](const QModelIndex&, int first, int last) { RowsLeaving(first, last); });
  connect(&list_, &FileList::rowsRemoved, this, [this] { RowsLeft(); });
  connect(&list_, &FileList::dataChanged, this,
          [this](const QModelIndex& top, const QModelIndex& bottom) {
            RowsAdded(top.row(), bottom.row());
          });
  connect(&list_, &FileList::modelReset, this, [this] {
    DropAll();
    if (list_.Count() > 0) RowsAdded(0, list_.Count() - 1);
  });
}

EntryChecks::~EntryChecks() { Stop(); }

void EntryChecks::Stop() {
  worker_.Stop(kStopPatience);
  requested_.clear();
}

void EntryChecks::SetPaused(bool paused) {
  {
    std::lock_guard lock(queue_->mutex);
    queue_->paused = paused;
  }
  queue_->wake.notify_all();
}

QString EntryChecks::Describe(int entry) {
  const QString path = list_.Text(entry);
  const EntryCheck* own = known_.object(path);
  if (own == nullptr || own->deferred) {
    Request(path, true);
    return QString::fromLatin1(kBeingChecked);
  }
  if (!own->check) return own->failure;
  if (entry == 1) return EntryCheckText(path, *own->check, nullptr);
  // The header is compared with the first entry's as the list stands now.
  const QString first_path = list_.Text(1);
  const EntryCheck* first = known_.object(first_path);
  if (first != nullptr && first->check) return EntryCheckText(path, *own->check, &*first->check);
  QStringList lines = CheckLines(path, *own->check, &*own->check);
  if (first == nullptr || first->deferred) {
    Request(first_path, true);
    lines.last() = QString::fromLatin1(kFirstBeingChecked);
  } else {
    lines.last() = HeaderAgainstFirst(QStringLiteral("not compared, that file was not checked"));
  }
  return lines.join(QLatin1Char('\n'));
}

void EntryChecks::Request(const QString& path, bool asked) {
  bool start = false;
  {
    std::lock_guard lock(queue_->mutex);
    if (queue_->stopped) return;
    std::deque<QString>& waiting = queue_->waiting;
    const auto found = std::find(waiting.begin(), waiting.end(), path);
    if (found != waiting.end()) {
      waiting.erase(found);
    } else if (requested_.contains(path)) {
      return;  // being checked now
    }
    waiting.push_back(path);
    if (asked) queue_->asked.insert(path);
    if (std::ssize(waiting) > kMaxQueued) {
      requested_.remove(waiting.front());
      queue_->asked.remove(waiting.front());
      waiting.pop_front();
    }
    start = !queue_->draining;
    queue_->draining = true;
  }
  requested_.insert(path);
  if (start) worker_.Queue([this, queue = queue_] { Drain(queue); });
}

// Runs on the worker. `this` is touched only under the queue's lock and before Stop: after it, the
// owner may be gone while a check still runs.
void EntryChecks::Drain(const std::shared_ptr<Queue>& queue) {
  for (;;) {
    QString path;
    bool asked = false;
    {
      std::unique_lock lock(queue->mutex);
      queue->wake.wait(lock, [&] { return queue->stopped || !queue->paused; });
      if (queue->stopped || queue->waiting.empty()) {
        queue->draining = false;
        return;
      }
      path = queue->waiting.back();
      queue->waiting.pop_back();
      asked = queue->asked.remove(path);
    }
    EntryCheck result = CheckOne(queue->check, path, asked);
    std::lock_guard lock(queue->mutex);
    if (queue->stopped) return;
    queue->done.emplace_back(std::move(path), std::move(result));
    if (!queue->delivering) {
      queue->delivering = true;
      worker_.Post([this] { Deliver(); });
    }
  }
}

void EntryChecks::Deliver() {
  std::vector<std::pair<QString, EntryCheck>> done;
  std::vector<bool> waiting_again;
  {
    std::lock_guard lock(queue_->mutex);
    done.swap(queue_->done);
    queue_->delivering = false;
    for (const auto& [path, result] : done) {
      const std::deque<QString>& waiting = queue_->waiting;
      waiting_again.push_back(std::find(waiting.begin(), waiting.end(), path) != waiting.end());
    }
  }
  bool any = false;
  for (std::size_t i = 0; i < done.size(); ++i) {
    auto& [path, result] = done[i];
    // A check of an entry that left the list meanwhile is dropped.
    if (!requested_.contains(path)) continue;
    if (!waiting_again[i]) requested_.remove(path);
    const qsizetype cost = Cost(path, result);
    known_.insert(path, new EntryCheck(std::move(result)), cost);
    any = true;
  }
  if (any) emit Checked();
}

void EntryChecks::RowsAdded(int first, int last) {
  // Only the newest rows are queued: older ones would be pushed out of the queue anyway.
  const int from = std::max(first, last - static_cast<int>(kMaxQueued) + 1);
  for (int row = from; row <= last; ++row) {
    const QString path = list_.Text(row + 1);
    if (!known_.contains(path)) Request(path);
  }
  // Every other entry's header is compared with the first entry's, so it comes first.
  if (list_.Count() > 0 && !known_.contains(list_.Text(1))) Request(list_.Text(1));
}

void EntryChecks::RowsLeaving(int first, int last) {
  for (int row = first; row <= last; ++row) {
    const QString path = list_.Text(row + 1);
    if (requested_.contains(path) || known_.contains(path)) leaving_.append(path);
  }
}

void EntryChecks::RowsLeft() {
  if (leaving_.isEmpty()) return;
  leaving_.removeDuplicates();
  QStringList gone;
  if (leaving_.size() <= kLookupsWithoutSet) {
    for (const QString& path : leaving_) {
      if (!list_.ListContains(path)) gone.append(path);
    }
  } else {
    const QSet<QString> present(list_.Entries().begin(), list_.Entries().end());
    for (const QString& path : leaving_) {
      if (!present.contains(path)) gone.append(path);
    }
  }
  leaving_.clear();
  Drop(gone);
}

void EntryChecks::Drop(const QStringList& paths) {
  if (paths.isEmpty()) return;
  const QSet<QString> dropped(paths.begin(), paths.end());
  for (const QString& path : paths) {
    requested_.remove(path);
    known_.remove(path);
  }
  std::lock_guard lock(queue_->mutex);
  std::erase_if(queue_->waiting, [&](const QString& path) { return dropped.contains(path); });
  for (const QString& path : paths) queue_->asked.remove(path);
}

void EntryChecks::DropAll() {
  requested_.clear();
  known_.clear();
  std::lock_guard lock(queue_->mutex);
  queue_->waiting.clear();
  queue_->asked.clear();
}

}  // namespace calvenor
