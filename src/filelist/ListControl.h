#pragma once

namespace calvenor {

// What the list commands need from the control that shows the file list, beyond the list
// itself: its current entry, selection, scrolling and focus. Positions are 1-based; 0 is none.
class ListControl {
 public:
  virtual ~ListControl() = default;
  // The selected entry, or 0 when no entry is selected.
  virtual int CurrentIndex() const = 0;
  // Makes entry `index` the current (and only selected) entry.
  virtual void Select(int index) = 0;
  virtual void EnsureVisible(int index) = 0;
  virtual void SetFocus() = 0;
};

}  // namespace calvenor
