#pragma once

#include <QString>
#include <QUndoStack>
#include <cstdint>
#include <functional>
#include <vector>

#include "filelist/FileList.h"

namespace calvenor {

// The undo history of the file list: every change of the list is kept, and the changes of one
// command (a removal, Clear List, a move, a drag, an add) make one step that Undo takes back
// whole and Redo makes again.
class ListHistory {
 public:
  explicit ListHistory(FileList& list);
  ~ListHistory();
  ListHistory(const ListHistory&) = delete;
  ListHistory& operator=(const ListHistory&) = delete;

  // Runs `edit` as one step named `what`. With a `merge_key` other than 0 the step joins the last
  // one when that one has the same key and nothing came between: a drag's swaps, or the batches of
  // one folder walk, are one step.
  void Edit(const QString& what, const std::function<void()>& edit, std::uint64_t merge_key = 0);

  // Take back or make again one step. Each returns the entry the step touched first (to select),
  // or 0 when there was nothing to do.
  int Undo();
  int Redo();
  bool CanUndo() const { return stack_.canUndo(); }
  bool CanRedo() const { return stack_.canRedo(); }
  QUndoStack& stack() { return stack_; }

 private:
  class Step;

  void Record(const ListChange& change);

  FileList& list_;
  QUndoStack stack_;
  // The changes of the edit that is running, if any.
  bool editing_ = false;
  std::vector<ListChange> pending_;
};

}  // namespace calvenor
