#pragma once

#include <QCheckBox>
#include <QPointer>
#include <array>
#include <functional>

#include "commands/Settings.h"
#include "base/Procedure.h"
#include "join/JoinHost.h"

namespace calvenor {

// The window's check boxes for the CSV options: one per option, placed in the free space to the
// right of the direction options (the vertical-only options) and of the separator options (the
// others), after every other control in the tab order. Each is kept in the settings store under
// its own key the moment it changes, and restored at start-up. A box that does not apply to the
// chosen direction is disabled, not hidden; it keeps its state for when it applies again.
class CsvOptionBoxes {
 public:
  struct Box {
    bool CsvOptions::*member;
    const char* key;
    const char* caption;
    const char* tooltip;
    bool in_direction_frame;  // else in the separator frame
    JoinDirection only_for;   // kNone: applies to both directions
  };
  static constexpr std::size_t kCount = 6;
  static const std::array<Box, kCount>& Boxes();

  // Creates the boxes in the two frames; they follow `last_in_tab_order`. `changed` runs after
  // every change of a box, once it is saved.
  void Create(QWidget& direction_frame, QWidget& separator_frame, QWidget* last_in_tab_order,
              Settings& settings, std::function<void()> changed);
  // Restores every box from the store, one numbered step each, from `first_step` on.
  void Restore(Procedure& procedure, int first_step);
  // Enables the boxes that apply to `direction`.
  void ApplyDirection(JoinDirection direction);
  CsvOptions Options() const;
  QCheckBox* box(std::size_t index) const { return boxes_[index]; }

 private:
  std::array<QPointer<QCheckBox>, kCount> boxes_{};
  Settings* settings_ = nullptr;
};

}  // namespace calvenor
