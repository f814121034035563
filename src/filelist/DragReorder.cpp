/*
 * Tracks one dragged entry through a persistent model index, and on each move swaps its text with
 * the entry under the pointer, so the dragged text travels through the list one exchange at a
 * time. MouseDown picks the entry and arms the drag, MouseMove swaps and scrolls, and MouseUp only
 * disarms.
 */
#include "filelist/DragReorder.h"

namespace calvenor {

void DragReorder::MouseDown(int entry) {
  armed_ = true;
  // Entries are numbered from 1 and model rows from 0, hence entry - 1; entry 0 stores an invalid
  // index.
  dragged_ = entry > 0 ? QPersistentModelIndex(list_.index(entry - 1)) : QPersistentModelIndex();
}

int DragReorder::DraggedIndex() const { return dragged_.isValid() ? dragged_.row() + 1 : 0; }

void DragReorder::MouseMove(int target, ScrollBand band, ListControl& control) {
  if (!armed_) return;
  const int dragged = DraggedIndex();
  if (target < 1 || target > list_.Count() || dragged == 0) return;
  const QString dragged_text = list_.Text(dragged);
  // The same text (the dragged entry itself, or a duplicate) leaves the list as it is.
  if (dragged_text == list_.Text(target)) return;
  list_.SetText(dragged, list_.Text(target));
  list_.SetText(target, dragged_text);
  control.Select(target);
  // The dragged text now sits at target, so the index moves there. SetText only emits dataChanged,
  // which leaves persistent indexes where they are.
  dragged_ = QPersistentModelIndex(list_.index(target - 1));
  if (band == ScrollBand::kTop) {
    // Scrolls one entry past the target toward the edge, staying within 1 to Count.
    if (target > 1) control.EnsureVisible(target - 1);
  } else if (band == ScrollBand::kBottom) {
    if (target + 1 <= list_.Count()) control.EnsureVisible(target + 1);
  }
}

}  // namespace calvenor
