/*
 * Builds the option column: one frame per scope, holding a check box for each flag of the CSV
 * option table and a labelled line edit for each row that takes a value. Boxes and Fields turn the
 * table into static lists once; Create makes the widgets and connects each to write the settings
 * store on change, Restore reads the store back in numbered procedure steps, and Options collects
 * the current state into a CsvOptions. Boxes and fields are found by their index in those static
 * lists, so boxes_ and fields_ must stay in the same order. Create must run before Restore and
 * Options.
 */
#include "app/CsvOptionBoxes.h"

#include <QGroupBox>
#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "app/SettingsStore.h"
#include "join/CsvOptionTable.h"

namespace calvenor {

namespace {

// Listed in frame order, top to bottom; Create looks each option's scope up here, so every
// OptionScope needs a row.
constexpr CsvOptionBoxes::Scope kScopes[] = {
    {OptionScope::kBoth, "CsvScopeBoth", "Both Directions",
     "CSV options for vertical and horizontal joins."},
    {OptionScope::kVertical, "CsvScopeVertical", "Vertical Only",
     "CSV options for vertical joins; a horizontal join leaves them aside."},
    {OptionScope::kHorizontal, "CsvScopeHorizontal", "Horizontal Only",
     "CSV options for horizontal joins; a vertical join leaves them aside."},
};

// Room between the column and the bottom of the page.
constexpr int kBottomMargin = 8;

}  // namespace

// The boxes are the flags of the option table, grouped by scope in the order of the frames;
// each tooltip begins with its scope, then the table's help text.
std::span<const CsvOptionBoxes::Box> CsvOptionBoxes::Boxes() {
  // The tooltips are owned here; each Box holds a pointer into one of these strings, so both live
  // as long as the static.
  struct Made {
    std::vector<std::string> tooltips;
    std::vector<Box> boxes;
  };
  // Built on first call and kept for the program's life, so the pointers Boxes hands out stay
  // valid.
  static const Made made = [] {
    const std::pair<OptionScope, const char*> kScopeWords[] = {
        {OptionScope::kBoth, "Both directions: "},
        {OptionScope::kVertical, "Vertical joins only: "},
        {OptionScope::kHorizontal, "Horizontal joins only: "},
    };
    Made result;
    // Pointers into the tooltips are taken only after the last push_back: growing the vector may
    // move its strings and leave an earlier c_str dangling.
    std::vector<std::pair<const CsvOptionRow*, OptionScope>> rows;
    // The outer loop over scopes groups the boxes by scope; within a scope they keep the table's
    // order.
    for (const auto& [scope, words] : kScopeWords) {
      for (const CsvOptionRow& row : CsvOptionTable()) {
        // Only flag rows become boxes; rows that take only a value appear among the fields.
        if (!row.is_flag()) continue;
        const OptionScope row_scope =
            row.only_for == JoinDirection::kVertical     ? OptionScope::kVertical
            : row.only_for == JoinDirection::kHorizontal ? OptionScope::kHorizontal
                                                         : OptionScope::kBoth;
        if (row_scope != scope) continue;
        std::string help = row.help;
        for (const char* prefix : {"Vertical: ", "Horizontal: "}) {
          // rfind with position 0 tests for a prefix, so a help text "Vertical: drop X" loses its
          // first word and its colon.
          if (help.rfind(prefix, 0) == 0) help.erase(0, std::strlen(prefix));
        }
        // Example: the vertical row with help "Vertical: drop X" gets the tooltip "Vertical joins
        // only: drop X.".
        result.tooltips.push_back(std::string(words) + help + ".");
        rows.emplace_back(&row, scope);
      }
    }
    for (std::size_t i = 0; i < rows.size(); ++i) {
      result.boxes.push_back(Box{rows[i].first->member, rows[i].first->key, rows[i].first->caption,
                                 result.tooltips[i].c_str(), rows[i].second});
    }
    return result;
  }();
  return made.boxes;
}

std::span<const CsvOptionBoxes::Scope> CsvOptionBoxes::Scopes() { return kScopes; }

namespace {

// Rows limited to neither direction belong to the Both scope.
OptionScope ScopeOf(const CsvOptionRow& row) {
  if (row.only_for == JoinDirection::kVertical) return OptionScope::kVertical;
  if (row.only_for == JoinDirection::kHorizontal) return OptionScope::kHorizontal;
  return OptionScope::kBoth;
}

// The same words as the box tooltips, so fields and boxes of one scope read alike.
const char* ScopeWords(OptionScope scope) {
  switch (scope) {
    case OptionScope::kVertical:
      return "Vertical joins only: ";
    case OptionScope::kHorizontal:
      return "Horizontal joins only: ";
    case OptionScope::kBoth:
      break;
  }
  return "Both directions: ";
}

// The table's help text without the direction it starts with, which the scope words say.
QString HelpText(const CsvOptionRow& row) {
  QString help = QString::fromLatin1(row.help);
  for (const QLatin1String prefix : {QLatin1String("Vertical: "), QLatin1String("Horizontal: ")}) {
    if (help.startsWith(prefix)) help.remove(0, prefix.size());
  }
  return help + QLatin1Char('.');
}

}  // namespace

// One field per row with a setter, in table order; the list is built once and shared by every
// CsvOptionBoxes.
const std::vector<CsvOptionBoxes::Field>& CsvOptionBoxes::Fields() {
  static const std::vector<Field> fields = [] {
    std::vector<Field> made;
    for (const CsvOptionRow& row : CsvOptionTable()) {
      if (row.set == nullptr) continue;
      // A flag that takes a value keeps its value under a key of its own.
      const QString key =
          QString::fromLatin1(row.key) + (row.is_flag() ? QStringLiteral("Value") : QString());
      // A flag that also takes a value shows its value name in brackets, so a flag row with
      // caption C and value name V gets the label "C (V)" and the key of the row followed by
      // "Value".
      const QString caption =
          QString::fromLatin1(row.caption) +
          (row.is_flag()
               ? QStringLiteral(" (") + QString::fromLatin1(row.value_name) + QLatin1Char(')')
               : QString());
      made.push_back(Field{&row, key, QStringLiteral("CsvOption") + key, caption,
                           QString::fromLatin1(ScopeWords(ScopeOf(row))) + HelpText(row),
                           ScopeOf(row)});
    }
    return made;
  }();
  return fields;
}

// Builds the frames first, then the boxes, then the fields, linking each into the tab order behind
// the previous one.
QWidget* CsvOptionBoxes::Create(QWidget& page, int left, int top, int min_width,
                                QWidget* last_in_tab_order, Settings& settings,
                                std::function<void()> changed) {
  settings_ = &settings;
  auto* column = new QWidget(&page);
  column->setObjectName(QStringLiteral("CsvOptionColumn"));
  auto* column_layout = new QVBoxLayout(column);
  column_layout->setContentsMargins(0, 0, 0, 0);
  // Indexed like Scopes(), so the scope_index found below picks the matching frame.
  std::vector<QVBoxLayout*> scope_layouts;
  for (const Scope& scope : Scopes()) {
    auto* frame = new QGroupBox(QString::fromLatin1(scope.title), column);
    frame->setObjectName(QString::fromLatin1(scope.name));
    frame->setFocusPolicy(Qt::NoFocus);
    frame->setAccessibleName(frame->title());
    frame->setAccessibleDescription(QString::fromLatin1(scope.description));
    auto* layout = new QVBoxLayout(frame);
    layout->setSpacing(4);
    column_layout->addWidget(frame);
    scope_layouts.push_back(layout);
  }
  // The stretch keeps the frames at the top of a column taller than they need.
  column_layout->addStretch(1);

  QWidget* previous = last_in_tab_order;
  boxes_.clear();
  for (std::size_t i = 0; i < Boxes().size(); ++i) {
    const Box& option = Boxes()[i];
    std::size_t scope_index = 0;
    while (Scopes()[scope_index].scope != option.scope) ++scope_index;
    QWidget* frame = scope_layouts[scope_index]->parentWidget();
    auto* box = new QCheckBox(QString::fromLatin1(option.caption), frame);
    box->setObjectName(QString::fromLatin1("CsvOption") + QString::fromLatin1(option.key));
    box->setToolTip(QString::fromLatin1(option.tooltip));
    // A screen reader announces the box by its caption and reads the tooltip as its description.
    box->setAccessibleName(box->text());
    box->setAccessibleDescription(box->toolTip());
    scope_layouts[scope_index]->addWidget(box);
    if (previous != nullptr) QWidget::setTabOrder(previous, box);
    previous = box;
    boxes_.emplace_back(box);
    // The lambda keeps only the index and looks the key up through Boxes() on each toggle; a
    // failed write is only logged, and `changed` still runs.
    QObject::connect(box, &QCheckBox::toggled, box, [this, i, changed](bool checked) {
      try {
        settings_->Write(QString::fromLatin1(Boxes()[i].key), BooleanText(checked));
      } catch (const std::exception& failure) {
        qWarning("%s", failure.what());
      }
      if (changed) changed();
    });
  }
  fields_.clear();
  for (std::size_t i = 0; i < Fields().size(); ++i) {
    const Field& option = Fields()[i];
    std::size_t scope_index = 0;
    while (Scopes()[scope_index].scope != option.scope) ++scope_index;
    QWidget* frame = scope_layouts[scope_index]->parentWidget();
    auto* label = new QLabel(option.caption, frame);
    auto* edit = new QLineEdit(frame);
    edit->setObjectName(option.name);
    // The placeholder shows the value a default CsvOptions holds, so an empty field reads as that
    // default.
    edit->setPlaceholderText(option.row->get(CsvOptions()));
    edit->setToolTip(option.tooltip);
    edit->setAccessibleName(option.caption);
    edit->setAccessibleDescription(option.tooltip);
    label->setBuddy(edit);
    scope_layouts[scope_index]->addWidget(label);
    scope_layouts[scope_index]->addWidget(edit);
    if (previous != nullptr) QWidget::setTabOrder(previous, edit);
    previous = edit;
    fields_.emplace_back(edit);
    // A valid text is kept at once; anything else goes back to the last valid text.
    edit->setProperty("valid_text", QString());
    QObject::connect(edit, &QLineEdit::editingFinished, edit, [this, edit, i, changed] {
      // The text is checked by setting it on a throwaway CsvOptions; an empty text always passes
      // and clears the stored value.
      CsvOptions scratch;
      const QString text = edit->text().trimmed();
      if (!text.isEmpty() && !Fields()[i].row->set(scratch, text)) {
        edit->setText(edit->property("valid_text").toString());
        return;
      }
      edit->setProperty("valid_text", text);
      try {
        settings_->Write(Fields()[i].key, text);
      } catch (const std::exception& failure) {
        qWarning("%s", failure.what());
      }
      if (changed) changed();
    });
  }
  // Widened to the widest caption's needs but never narrower than min_width.
  const int width = std::max(min_width, column->sizeHint().width());
  // Reaches down to kBottomMargin above the page's bottom edge, using the page's height at the
  // time of the call.
  column->setGeometry(left, top, width, page.height() - top - kBottomMargin);
  return column;
}

void CsvOptionBoxes::Restore(Procedure& procedure, int first_step) {
  for (std::size_t i = 0; i < Boxes().size(); ++i) {
    // Steps run two apart: with three boxes and first_step 10, the boxes take 10, 12 and 14, and
    // the first field 16.
    procedure.Step(first_step + 2 * static_cast<int>(i), [&] {
      // A key never stored reads as unchecked. Setting the box fires toggled, which writes the
      // same value back.
      boxes_[i]->setChecked(
          ReadBooleanSetting(*settings_, QString::fromLatin1(Boxes()[i].key), false));
    });
  }
  for (std::size_t i = 0; i < Fields().size(); ++i) {
    procedure.Step(first_step + 2 * static_cast<int>(Boxes().size() + i), [&] {
      // A stored text that is no longer valid is left out.
      const QString text = settings_->Read(Fields()[i].key, QString());
      CsvOptions scratch;
      // A stored text that no longer passes the option's setter leaves the field empty and
      // valid_text unchanged.
      if (!text.isEmpty() && !Fields()[i].row->set(scratch, text)) return;
      fields_[i]->setText(text);
      fields_[i]->setProperty("valid_text", text);
    });
  }
}

// Builds the options from the widgets as they are now, starting from the defaults of a fresh
// CsvOptions.
CsvOptions CsvOptionBoxes::Options() const {
  CsvOptions options;
  for (std::size_t i = 0; i < Boxes().size(); ++i) {
    // A box that has been destroyed is skipped, and its option keeps its default.
    if (boxes_[i]) options.*(Boxes()[i].member) = boxes_[i]->isChecked();
  }
  for (std::size_t i = 0; i < Fields().size(); ++i) {
    if (!fields_[i]) continue;
    // The last accepted text is used, not what is typed, so an edit not yet finished has no
    // effect.
    const QString text = fields_[i]->property("valid_text").toString();
    // The setter's result can be ignored: only texts it accepted reach valid_text.
    if (!text.isEmpty()) Fields()[i].row->set(options, text);
  }
  return options;
}

}  // namespace calvenor
