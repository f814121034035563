#include "filelist/FileList.h"

namespace calvenor {

void FileList::SetText(int index, const QString& text) {
  entries_[index - 1] = text;
  const QModelIndex changed = createIndex(index - 1, 0);
  emit dataChanged(changed, changed);
}

void FileList::Add(const QString& text) { Add(Count() + 1, text); }

void FileList::Add(int position, const QString& text) {
  beginInsertRows(QModelIndex(), position - 1, position - 1);
  entries_.insert(position - 1, text);
  endInsertRows();
}

void FileList::Remove(int index) {
  beginRemoveRows(QModelIndex(), index - 1, index - 1);
  entries_.removeAt(index - 1);
  endRemoveRows();
}

void FileList::Clear() {
  beginResetModel();
  entries_.clear();
  endResetModel();
}

bool FileList::ListContains(const QString& text) const { return entries_.contains(text); }

int FileList::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : Count(); }

QVariant FileList::data(const QModelIndex& index, int role) const {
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
