/*
 * Keeps a mutex-guarded copy of the list's texts, copied whole once and then patched by lambdas on
 * each row insertion, removal, data change and reset. Count and Text take the same lock, so a
 * reader on another thread sees each change whole. The destructor disconnects the lambdas because
 * they capture this.
 */
#include "app/FileListSnapshot.h"

namespace calvenor {

FileListSnapshot::FileListSnapshot(FileList& list) : list_(list), texts_(list.Entries()) {
  connections_.push_back(QObject::connect(&list_, &QAbstractItemModel::rowsInserted, &list_,
                                          [this](const QModelIndex&, int first, int last) {
                                            // The rows are already in the list, so each is copied
                                            // from its new position; ascending order keeps them in
                                            // place.
                                            std::lock_guard lock(mutex_);
                                            for (int row = first; row <= last; ++row)
                                              texts_.insert(row, list_.Entries().at(row));
                                          }));
  connections_.push_back(QObject::connect(&list_, &QAbstractItemModel::rowsRemoved, &list_,
                                          [this](const QModelIndex&, int first, int last) {
                                            std::lock_guard lock(mutex_);
                                            // The rows are already gone from the list, so the same
                                            // range is cut from the copy.
                                            texts_.remove(first, last - first + 1);
                                          }));
  connections_.push_back(
      QObject::connect(&list_, &QAbstractItemModel::dataChanged, &list_,
                       [this](const QModelIndex& top_left, const QModelIndex& bottom_right) {
                         std::lock_guard lock(mutex_);
                         for (int row = top_left.row(); row <= bottom_right.row(); ++row) {
                           texts_[row] = list_.Entries().at(row);
                         }
                       }));
  connections_.push_back(QObject::connect(&list_, &QAbstractItemModel::modelReset, &list_, [this] {
    std::lock_guard lock(mutex_);
    texts_ = list_.Entries();
  }));
}

FileListSnapshot::~FileListSnapshot() {
  for (const QMetaObject::Connection& connection : connections_) {
    QObject::disconnect(connection);
  }
}

int FileListSnapshot::Count() const {
  std::lock_guard lock(mutex_);
  return static_cast<int>(texts_.size());
}

QString FileListSnapshot::Text(int index) const {
  std::lock_guard lock(mutex_);
  // Index 0 or anything above Count gives the empty text.
  if (index < 1 || index > texts_.size()) return QString();
  return texts_.at(index - 1);
}

}  // namespace calvenor
