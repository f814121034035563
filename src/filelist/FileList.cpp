/*
 * Holds the file paths in a QStringList and exposes them as a one-column Qt list model. Each
 * public edit wraps its change in the model's begin/end calls or a dataChanged signal, then passes
 * a ListChange to the observer. Replay later makes or takes back such a change through Replace,
 * without telling the observer again.
 */
#include "filelist/FileList.h"

namespace calvenor {

void FileList::Tell(int position, QStringList removed, QStringList inserted) {
  if (observer_) observer_(ListChange{position, std::move(removed), std::move(inserted)});
}

void FileList::SetText(int index, const QString& text) {
  const QString old = entries_.at(index - 1);
  entries_[index - 1] = text;
  // The observer hears of the change before the view gets dataChanged.
  Tell(index, {old}, {text});
  const QModelIndex changed = createIndex(index - 1, 0);
  emit dataChanged(changed, changed);
}

void FileList::Add(const QString& text) { Add(Count() + 1, text); }

void FileList::Add(int position, const QString& text) {
  // Position p is row p - 1, so appending (p = Count + 1) inserts at row Count.
  beginInsertRows(QModelIndex(), position - 1, position - 1);
  entries_.insert(position - 1, text);
  endInsertRows();
  Tell(position, {}, {text});
}

void FileList::Append(const QStringList& texts) {
  // An empty list of texts passes no empty ListChange to the observer.
  if (texts.isEmpty()) return;
  const int position = Count() + 1;
  // Example: with 3 entries and 2 texts, rows 3 to 4 are inserted and the change is reported at
  // position 4.
  beginInsertRows(QModelIndex(), Count(), Count() + static_cast<int>(texts.size()) - 1);
  entries_.append(texts);
  endInsertRows();
  Tell(position, {}, texts);
}

void FileList::Remove(int index) {
  beginRemoveRows(QModelIndex(), index - 1, index - 1);
  const QString old = entries_.takeAt(index - 1);
  endRemoveRows();
  Tell(index, {old}, {});
}

void FileList::Clear() {
  QStringList old;
  beginResetModel();
  // The swap empties the list inside the reset and keeps the old texts, so they reach the observer
  // as one change at position 1. Clearing an empty list tells nothing.
  old.swap(entries_);
  endResetModel();
  if (!old.isEmpty()) Tell(1, std::move(old), {});
}

void FileList::Replay(const ListChange& change, bool forward) {
  // Taking a change back swaps the roles. Example: undoing {2, removed [a], inserted [b, c]}
  // replaces the two entries from 2 on with [a].
  const QStringList& gone = forward ? change.removed : change.inserted;
  const QStringList& back = forward ? change.inserted : change.removed;
  Replace(change.position, gone.size(), back);
}

void FileList::Replace(int position, qsizetype count, const QStringList& texts) {
  const int first = position - 1;
  // An exchange of texts keeps the entries (and the selection on them) where they are.
  if (count == texts.size()) {
    if (count == 0) return;
    for (qsizetype i = 0; i < count; ++i) entries_[first + i] = texts.at(i);
    emit dataChanged(createIndex(first, 0), createIndex(first + static_cast<int>(count) - 1, 0));
    return;
  }
  if (count > 0) {
    beginRemoveRows(QModelIndex(), first, first + static_cast<int>(count) - 1);
    entries_.remove(first, count);
    endRemoveRows();
  }
  if (!texts.isEmpty()) {
    beginInsertRows(QModelIndex(), first, first + static_cast<int>(texts.size()) - 1);
    // The list is rebuilt as front + texts + rest, which puts every text at row first inside the
    // begin/end pair.
    entries_ = entries_.first(first) + texts + entries_.sliced(first);
    endInsertRows();
  }
}

bool FileList::ListContains(const QString& text) const { return entries_.contains(text); }

int FileList::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : Count(); }

QVariant FileList::data(const QModelIndex& index, int role) const {
  // Rows past the end give an empty QVariant instead of reading out of range.
  if (!index.isValid() || index.row() >= Count()) return {};
  if (role == Qt::DisplayRole) return entries_.at(index.row());
  return {};
}

QVariant FileList::headerData(int section, Qt::Orientation orientation, int role) const {
  if (section == 0 && orientation == Qt::Horizontal && role == Qt::DisplayRole) {
    return QStringLiteral("CSV Files");
  }
  return {};
}

}  // namespace calvenor
