/*
 * Checks the CSV option column beside the form's design. It covers where the column's check boxes
 * and value fields sit, their tooltips and tab order, that their states persist in the settings
 * store across loads, that the direction buttons leave them enabled, and that the header,
 * source-column and skip-lines choices reach the joined output. Each test loads a fresh Form1
 * through the FormTest fixture, whose Store and Stored calls write and read settings by key, and
 * whose dialogs_ recorder lists shown boxes in order. Joins run asynchronously, so tests wait for
 * JoinFinished and for WorkPending to clear before reading results.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "app/CsvOptionBoxes.h"
#include "app/FormFixture.h"

namespace calvenor {
namespace {

using testing::Fixture;
using testing::FormTest;
using testing::WaitUntil;

// Object names of the six check boxes; each must stay enabled whichever direction is chosen.
const char* const kBoxes[] = {"CsvOptionHeaderOnce", "CsvOptionSourceColumn", "CsvOptionUnion",
                              "CsvOptionPad",        "CsvOptionRecords",      "CsvOptionBom"};

// One row per box: the object name of its parent frame and the text its tooltip must start with.
struct ScopeCase {
  const char* box;
  const char* frame;
  const char* tooltip_start;
};

// Each box sits in the frame of the joins it changes, and its tooltip begins by naming them.
const ScopeCase kScopeCases[] = {
    {"CsvOptionRecords", "CsvScopeBoth", "Both directions: "},
    {"CsvOptionBom", "CsvScopeBoth", "Both directions: "},
    {"CsvOptionHeaderOnce", "CsvScopeVertical", "Vertical joins only: "},
    {"CsvOptionSourceColumn", "CsvScopeVertical", "Vertical joins only: "},
    {"CsvOptionUnion", "CsvScopeVertical", "Vertical joins only: "},
    {"CsvOptionPad", "CsvScopeHorizontal", "Horizontal joins only: "},
};

TEST_F(FormTest, CsvBoxesSitInTheFrameOfTheirScopeBesideTheDesign) {
  auto form = LoadForm();
  form->ShowCentred();
  // The column is itself a direct child of the design, which is why the loop below skips it.
  const QWidget& column = Find<QWidget>(*form, "CsvOptionColumn");
  // The design's controls keep their places: the column stands right of all of them.
  for (QWidget* control : form->design().findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    // EXPECT_LT on right() against left() means a control that merely touches the column's edge
    // fails.
    if (control != &column) {
      EXPECT_LT(control->geometry().right(), column.geometry().left())
          << control->objectName().toStdString();
    }
  }
  for (const ScopeCase& c : kScopeCases) {
    SCOPED_TRACE(c.box);
    auto& box = Find<QCheckBox>(*form, c.box);
    // A fresh store leaves every box unchecked.
    EXPECT_FALSE(box.isChecked());
    EXPECT_EQ(box.parentWidget()->objectName().toStdString(), c.frame);
    // Box, then scope frame, then column: a box placed straight into the column fails this
    // two-level check.
    EXPECT_EQ(box.parentWidget()->parentWidget(), &column);
    EXPECT_TRUE(box.toolTip().startsWith(QString::fromLatin1(c.tooltip_start)))
        << box.toolTip().toStdString();
    // Child geometry is in parent coordinates, so it is compared with the container's rect(), not
    // its geometry().
    EXPECT_TRUE(column.rect().contains(box.parentWidget()->geometry()));
    EXPECT_TRUE(box.parentWidget()->rect().contains(box.geometry()));
    // Its caption is not cut.
    EXPECT_GE(box.width(), box.sizeHint().width());
  }
  // No box or field of the column is squeezed below the height it needs.
  for (const QWidget* control : column.findChildren<QWidget*>()) {
    // Only check boxes and line edits are held to their minimum height; frames and other widgets
    // in the column are not checked.
    if (qobject_cast<const QCheckBox*>(control) || qobject_cast<const QLineEdit*>(control)) {
      EXPECT_GE(control->height(), control->minimumSizeHint().height())
          << control->objectName().toStdString();
    }
  }
  // The boxes follow the last control of the design in the tab order, frame by frame.
  QWidget* widget = &Find<QWidget>(*form, "PushButton8");
  for (const ScopeCase& c : kScopeCases) {
    // Frames and the column take no focus; Tab passes them.
    do {
      widget = widget->nextInFocusChain();
    } while (!(widget->focusPolicy() & Qt::TabFocus));
    EXPECT_EQ(widget->objectName().toStdString(), c.box);
  }
}

TEST_F(FormTest, CsvBoxesAreStoredAndSurviveARestart) {
  // Each box's object name paired with the settings key it is saved under.
  const std::vector<std::pair<const char*, const char*>> keys = {
      {"CsvOptionHeaderOnce", "HeaderOnce"}, {"CsvOptionSourceColumn", "SourceColumn"},
      {"CsvOptionUnion", "Union"},           {"CsvOptionPad", "Pad"},
      {"CsvOptionRecords", "Records"},       {"CsvOptionBom", "Bom"}};
  for (const auto& [name, key] : keys) {
    SCOPED_TRACE(key);
    // The key is missing before the first load, so the value checked later can only come from the
    // toggle below.
    EXPECT_EQ(Stored(key), "<absent>");
    {
      // This form lives only inside the braces and is destroyed before the second load, so the
      // second form reads the value as a restart would.
      auto form = LoadForm();
      Find<QCheckBox>(*form, name).setChecked(true);
      // The value is written as soon as the box is toggled, before the form closes.
      EXPECT_EQ(Stored(key), "True");
    }
    auto form = LoadForm();
    EXPECT_TRUE(Find<QCheckBox>(*form, name).isChecked());
    Find<QCheckBox>(*form, name).setChecked(false);
    // Unchecking writes "False" rather than removing the key.
    EXPECT_EQ(Stored(key), "False");
  }
}

TEST_F(FormTest, ChoosingADirectionDisablesNothing) {
  // Pad only affects horizontal joins; storing it checked shows that switching directions neither
  // disables nor clears it.
  Store({{"Pad", "True"}});
  auto form = LoadForm();
  // Ending on Option1 covers both switches: vertical to horizontal and back.
  for (const char* direction : {"Option1", "Option2", "Option1"}) {
    SCOPED_TRACE(direction);
    Find<QRadioButton>(*form, direction).click();
    for (const char* name : kBoxes) EXPECT_TRUE(Find<QCheckBox>(*form, name).isEnabled()) << name;
    // The separator frame, its buttons and Text1 also stay enabled in both directions.
    for (const char* name : {"Frame2", "Option3", "Option4", "Option5", "Text1"}) {
      EXPECT_TRUE(Find<QWidget>(*form, name).isEnabled()) << name;
    }
  }
  EXPECT_TRUE(Find<QCheckBox>(*form, "CsvOptionPad").isChecked());
}

TEST_F(FormTest, JoinWithHeaderOnceNamesADifferingHeaderBeforeDone) {
  // The two headers differ only in letter case, and the join treats them as different.
  const QString a = fixture_.Write(QStringLiteral("in/a.csv"), "id\r\n1\r\n");
  const QString b = fixture_.Write(QStringLiteral("in/b.csv"), "ID\r\n2\r\n");
  const QString out = fixture_.MakeFolder(QStringLiteral("out")) + QLatin1Char('/');
  Store({{"Text2", out.toStdString()}, {"HeaderOnce", "True"}, {"SourceColumn", "True"}});
  auto form = LoadForm();
  bool finished = false;
  QObject::connect(form.get(), &Form1::JoinFinished, [&](JoinResult) { finished = true; });
  form->file_list().Add(a);
  form->file_list().Add(b);
  Find<QPushButton>(*form, "PushButton2").click();
  // JoinFinished alone is not enough: dialogs and output are read only once no work is pending.
  ASSERT_TRUE(WaitUntil([&] { return finished && !form->WorkPending(); }));
  // The differing header is reported before "Done.", with the first file as the reference and the
  // extra and missing names listed. The second header is still dropped.
  EXPECT_EQ(dialogs_.shown,
            (std::vector<std::string>{
                "Message: The header of these files differs from the header of " + a.toStdString() +
                    "; it was left out all the same:\n" + b.toStdString() +
                    " (extra: ID; missing: id)\nUnion of headers lines the columns up by name.",
                "Message: Done."}));
  // The source column is headed "file" and holds each input's file name; b's "ID" line is absent
  // because HeaderOnce keeps only a's header.
  EXPECT_EQ(Fixture::Read(out + QStringLiteral("joined.csv")).toStdString(),
            "file,id\r\na.csv,1\r\nb.csv,2\r\n");
}

}  // namespace
// The options that take a value have a field each: restored from the store (a stored text that
// is not valid is left out), put back when an invalid text is typed, and used by the join.
TEST_F(FormTest, ValueFieldsAreStoredCheckedAndJoined) {
  // Both inputs start with a comment line, which SkipLines 1 drops so that "id" is read as the
  // header.
  const QString a = fixture_.Write(QStringLiteral("in/a.csv"), "# export\r\nid\r\n1\r\n");
  const QString b = fixture_.Write(QStringLiteral("in/b.csv"), "# export\r\nid\r\n2\r\n");
  const QString out = fixture_.MakeFolder(QStringLiteral("out")) + QLatin1Char('/');
  // The encoding text is expected not to restore, while every other stored value does.
  Store({{"Text2", out.toStdString()},
         {"HeaderOnce", "True"},
         {"SourceColumn", "True"},
         {"SkipLines", "1"},
         {"SourceHeader", "from"},
         {"SourceColumnValue", "stem"},
         {"InputEncoding", "klingon"}});
  auto form = LoadForm();
  EXPECT_EQ(Find<QLineEdit>(*form, "CsvOptionSkipLines").text(), "1");
  EXPECT_EQ(Find<QLineEdit>(*form, "CsvOptionInputEncoding").text(), "");
  auto& skip = Find<QLineEdit>(*form, "CsvOptionSkipLines");
  skip.setText(QStringLiteral("many"));
  // setText alone does not fire editingFinished. Emitting it runs the check, which puts back the
  // last valid "1" and leaves the store unchanged.
  emit skip.editingFinished();
  EXPECT_EQ(skip.text(), "1");
  EXPECT_EQ(Stored("SkipLines"), "1");
  // Every value field needs a scoped tooltip and an accessible name; only the both-directions and
  // vertical-only prefixes are accepted here.
  for (const CsvOptionBoxes::Field& field : CsvOptionBoxes::Fields()) {
    auto& edit = Find<QLineEdit>(*form, field.name.toLatin1().constData());
    EXPECT_TRUE(edit.toolTip().startsWith(QStringLiteral("Both directions: ")) ||
                edit.toolTip().startsWith(QStringLiteral("Vertical joins only: ")))
        << edit.toolTip().toStdString();
    EXPECT_FALSE(edit.accessibleName().isEmpty());
  }
  bool finished = false;
  QObject::connect(form.get(), &Form1::JoinFinished, [&](JoinResult) { finished = true; });
  form->file_list().Add(a);
  form->file_list().Add(b);
  Find<QPushButton>(*form, "PushButton2").click();
  ASSERT_TRUE(WaitUntil([&] { return finished && !form->WorkPending(); }));
  // SourceHeader "from" names the added column, and with SourceColumnValue "stem" the rows carry
  // "a" and "b" instead of "a.csv" and "b.csv".
  EXPECT_EQ(Fixture::Read(out + QStringLiteral("joined.csv")).toStdString(),
            "from,id\r\na,1\r\nb,2\r\n");
}

}  // namespace calvenor
