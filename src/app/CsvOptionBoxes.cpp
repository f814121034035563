#include "app/CsvOptionBoxes.h"

#include <QWidget>

#include "app/SettingsStore.h"
#include "join/CsvOptionTable.h"

namespace calvenor {

namespace {

// Where the boxes stand, in pixels of their frame: a column to the right of the frame's own
// option buttons, one box on each of their rows. The direction frame's three rows stand closer,
// above the separator frame inside it.
constexpr int kDirectionColumn = 340;
constexpr int kSeparatorColumn = 268;
constexpr int kDirectionRows[] = {12, 29, 46};
constexpr int kSeparatorRows[] = {20, 43, 67};
constexpr int kBoxHeight = 17;

}  // namespace

const std::array<CsvOptionBoxes::Box, CsvOptionBoxes::kCount>& CsvOptionBoxes::Boxes() {
  // The boxes are the flags of the option table; the vertical-only ones stand in the direction
  // frame, the others in the separator frame.
  static const std::array<Box, kCount> boxes = [] {
    std::array<Box, kCount> made{};
    std::size_t n = 0;
    for (const CsvOptionRow& row : CsvOptionTable()) {
      if (!row.is_flag() || n == kCount) continue;
      made[n++] = Box{row.member,   row.key, row.caption, row.help,
                      row.only_for == JoinDirection::kVertical, row.only_for};
    }
    return made;
  }();
  return boxes;
}

void CsvOptionBoxes::Create(QWidget& direction_frame, QWidget& separator_frame,
                            QWidget* last_in_tab_order, Settings& settings,
                            std::function<void()> changed) {
  settings_ = &settings;
  int direction_row = 0, separator_row = 0;
  QWidget* previous = last_in_tab_order;
  for (std::size_t i = 0; i < Boxes().size(); ++i) {
    const Box& option = Boxes()[i];
    QWidget& frame = option.in_direction_frame ? direction_frame : separator_frame;
    int& row = option.in_direction_frame ? direction_row : separator_row;
    const int left = option.in_direction_frame ? kDirectionColumn : kSeparatorColumn;
    auto* box = new QCheckBox(QString::fromLatin1(option.caption), &frame);
    box->setObjectName(QString::fromLatin1("CsvOption") + QString::fromLatin1(option.key));
    box->setToolTip(QString::fromLatin1(option.tooltip));
    // A screen reader announces the box by its caption and reads the tooltip as its description.
    box->setAccessibleName(box->text());
    box->setAccessibleDescription(box->toolTip());
    const int top = option.in_direction_frame ? kDirectionRows[row++] : kSeparatorRows[row++];
    box->setGeometry(left, top, frame.width() - left - 8, kBoxHeight);
    if (previous != nullptr) QWidget::setTabOrder(previous, box);
    previous = box;
    boxes_[i] = box;
    QObject::connect(box, &QCheckBox::toggled, box, [this, i, changed](bool checked) {
      try {
        settings_->Write(QString::fromLatin1(Boxes()[i].key), BooleanText(checked));
      } catch (const std::exception& failure) {
        qWarning("%s", failure.what());
      }
      if (changed) changed();
    });
  }
}

void CsvOptionBoxes::Restore(Procedure& procedure, int first_step) {
  for (std::size_t i = 0; i < Boxes().size(); ++i) {
    procedure.Step(first_step + 2 * static_cast<int>(i), [&] {
      boxes_[i]->setChecked(
          ReadBooleanSetting(*settings_, QString::fromLatin1(Boxes()[i].key), false));
    });
  }
}

void CsvOptionBoxes::ApplyDirection(JoinDirection direction) {
  for (std::size_t i = 0; i < Boxes().size(); ++i) {
    const JoinDirection only_for = Boxes()[i].only_for;
    if (boxes_[i]) boxes_[i]->setEnabled(only_for == JoinDirection::kNone || only_for == direction);
  }
}

CsvOptions CsvOptionBoxes::Options() const {
  CsvOptions options;
  for (std::size_t i = 0; i < Boxes().size(); ++i) {
    if (boxes_[i]) options.*(Boxes()[i].member) = boxes_[i]->isChecked();
  }
  return options;
}

}  // namespace calvenor
