#pragma once

#include <QAbstractListModel>
#include <QStringList>

namespace calvenor {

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
  void Remove(int index);
  void Clear();
  // True when an entry's text equals `text` exactly (case-sensitive, whole text).
  bool ListContains(const QString& text) const;
  const QStringList& Entries() const { return entries_; }

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation,
                      int role = Qt::DisplayRole) const override;

 private:
  QStringList entries_;
};

}  // namespace calvenor
