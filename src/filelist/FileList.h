#pragma once

#include <QAbstractListModel>
#include <QStringList>
#include <functional>

namespace calvenor {

// One change of the list as it was made: from entry `position` on, the entries `removed` gave way
// to the entries `inserted`. Kept by the window's undo history to take the change back.
struct ListChange {
  int position = 1;
  QStringList removed;
  QStringList inserted;
};

// The ordered list of input files: entries numbered 1 to Count, each holding one full path,
// duplicates allowed. It is also the model the window's list shows, under one column
// headed "CSV Files". It never alters a text; adders normalise paths before adding.
class FileList : public QAbstractListModel {
  Q_OBJECT

 public:
  using QAbstractListModel::QAbstractListModel;

  int Count() const { return static_cast<int>(entries_.size()); }
  // The text of entry `index`, 1 to Count.
  QString Text(int index) const { return entries_.at(index - 1); }
  void SetText(int index, const QString& text);
  // Appends `text`; with a position p (1 to Count + 1) the entry becomes entry p instead.
  void Add(const QString& text);
  void Add(int position, const QString& text);
  // Appends every text of `texts`, in order, as one change.
  void Append(const QStringList& texts);
  void Remove(int index);
  void Clear();

  // Receives every change made through the operations above, as it is made.
  void SetObserver(std::function<void(const ListChange& change)> observer) {
    observer_ = std::move(observer);
  }
  // Makes `change` again (`forward`) or takes it back; the observer is not told. The list must
  // be as the change left it (taking back) or found it (making again).
  void Replay(const ListChange& change, bool forward);
  // True when an entry's text equals `text` exactly (case-sensitive, whole text).
  bool ListContains(const QString& text) const;
  const QStringList& Entries() const { return entries_; }

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation,
                      int role = Qt::DisplayRole) const override;

 private:
  void Tell(int position, QStringList removed, QStringList inserted);
  // At `position`, `count` entries give way to `texts`.
  void Replace(int position, qsizetype count, const QStringList& texts);

  QStringList entries_;
  std::function<void(const ListChange& change)> observer_;
};

}  // namespace calvenor
