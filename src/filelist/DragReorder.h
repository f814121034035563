#pragma once

#include <QPersistentModelIndex>

#include "filelist/FileList.h"
#include "filelist/ListControl.h"

namespace calvenor {

// Where the pointer is in the list's visible area during a drag: near the top or bottom edge
// the list scrolls one entry further, so a dragged file can travel past what is in view.
enum class ScrollBand { kTop, kMiddle, kBottom };

// Reordering the list by dragging an entry. The dragged file's text is swapped with the text of
// whatever entry the pointer is over, so the entries passed over keep their places and only two
// entries exchange texts per move.
class DragReorder {
 public:
  explicit DragReorder(FileList& list) : list_(list) {}

  // A mouse button went down on the list. `entry` is the entry under the pointer (0 for none):
  // it becomes the dragged entry. A press beside every entry leaves nothing to drag, so that a
  // press on the empty part of the list cannot move a file clicked long ago.
  void MouseDown(int entry);

  // The pointer moved over entry `target` (0 for none) while in `band` of the list's view.
  void MouseMove(int target, ScrollBand band, ListControl& control);

  // The button was released. The dragged entry stays remembered.
  void MouseUp() { armed_ = false; }

  // The entry that carries the dragged text, or 0: an entry that was removed, cleared away or
  // replaced by a move counts as none.
  int DraggedIndex() const;

 private:
  FileList& list_;
  bool armed_ = false;
  // Follows its entry through insertions and removals elsewhere, and becomes invalid when its
  // own entry is removed.
  QPersistentModelIndex dragged_;
};

}  // namespace calvenor
