#pragma once

#include <QCheckBox>
#include <QLineEdit>
#include <QPointer>
#include <functional>
#include <span>
#include <vector>

#include "base/Procedure.h"
#include "commands/Settings.h"
#include "join/CsvOptionTable.h"
#include "join/JoinHost.h"

class QGroupBox;

namespace calvenor {

// What a CSV option applies to. Each scope has a frame of its own in the window's option
// column, so a box sits with the joins it changes.
enum class OptionScope { kBoth, kVertical, kHorizontal };

// The window's check boxes for the CSV options: one per option, in the frame of its scope, after
// every other control in the tab order. Each is kept in the settings store under its own key the
// moment it changes, and restored at start-up. Choosing a direction disables none of them (as it
// disables none of the separator options): an option of the other direction simply does not
// apply to the join, which its tooltip says.
class CsvOptionBoxes {
 public:
  struct Box {
    bool CsvOptions::*member;
    const char* key;
    const char* caption;
    const char* tooltip;  // begins with the scope
    OptionScope scope;
  };
  // Every option, in tab order. A new option is one more row here.
  static std::span<const Box> Boxes();

  struct Scope {
    OptionScope scope;
    const char* name;  // object name of its frame
    const char* title;
    const char* description;  // what a screen reader says of the frame
  };
  // The scope frames, top to bottom.
  static std::span<const Scope> Scopes();

  // Creates the option column as a child of `page` with its left edge at `left` and its top at
  // `top`, as wide as its widest caption needs (at least `min_width`); the boxes follow
  // `last_in_tab_order`. `changed` runs after every change of a box, once it is saved. Returns
  // the column.
  QWidget* Create(QWidget& page, int left, int top, int min_width, QWidget* last_in_tab_order,
                  Settings& settings, std::function<void()> changed);
  // Restores every box from the store, one numbered step each, from `first_step` on.
  void Restore(Procedure& procedure, int first_step);
  CsvOptions Options() const;
  // The options that take a value (a number, a text, a name) have a small field each, after the
  // boxes in their scope's frame and in the tab order; a text that is not a valid value is put
  // back to the last valid one.
  struct Field {
    const CsvOptionRow* row;
    QString key;      // its settings key
    QString name;     // its object name
    QString caption;  // its label
    QString tooltip;
    OptionScope scope;
  };
  static const std::vector<Field>& Fields();
  QLineEdit* field(std::size_t index) const { return fields_.at(index); }
  QCheckBox* box(std::size_t index) const { return boxes_.at(index); }

 private:
  std::vector<QPointer<QCheckBox>> boxes_;
  std::vector<QPointer<QLineEdit>> fields_;
  Settings* settings_ = nullptr;
};

}  // namespace calvenor
