/*
 * Drives the main window through the keyboard and checks what keys and shortcuts do to the file
 * list, the buttons and the dialogs. KeyboardTest opens a shown, active window, fills its list and
 * sends key clicks. Parameter tables pair keys with the current entry, list or first dialog they
 * should produce. The fake dialogs record each box as text, which the tests match by prefix. The
 * last two tests read accessible names, descriptions and frame labels through Qt's accessibility
 * interface.
 */
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QGroupBox>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

#include "app/CsvOptionBoxes.h"
#include "app/FileListView.h"
#include "app/FormFixture.h"

namespace calvenor {
namespace {

using testing::FormTest;
using testing::WaitUntil;

// The window shown and active, as shortcuts need, with `entries` entries in its list.
class KeyboardTest : public FormTest {
 protected:
  // Entries are named /data/1.csv upward, so each entry's number matches its list position. The
  // active-window wait is asserted because shortcuts sent to an inactive window would reach
  // nothing.
  void Open(int entries) {
    form_ = LoadForm();
    for (int i = 1; i <= entries; ++i)
      form_->file_list().Add(QStringLiteral("/data/%1.csv").arg(i));
    form_->ShowCentred();
    form_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form_.get()));
  }
  FileListView& List() { return Find<FileListView>(*form_, "ListView1"); }
  // The current entry's row lies wholly inside the list's visible area.
  bool CurrentInView() {
    // An invalid rect means there is no current entry, which counts as out of view. Otherwise the
    // row must fit wholly inside the viewport, not merely overlap it.
    const QRect row = List().visualRect(List().currentIndex());
    return row.isValid() && List().viewport()->rect().contains(row);
  }
  void Keys(QWidget& widget, const std::vector<QKeyCombination>& keys) {
    // Each combination is split into key and modifiers, because keyClick takes them separately.
    for (QKeyCombination key : keys) QTest::keyClick(&widget, key.key(), key.keyboardModifiers());
  }
  std::unique_ptr<Form1> form_;
};

struct ListKeysCase {
  const char* name;
  std::vector<QKeyCombination> keys;
  int expected_current;  // 0: somewhere past the first page
};

class ListKeysTest : public KeyboardTest, public ::testing::WithParamInterface<ListKeysCase> {};

// Starts at entry 1 of 500, so page moves and long runs of arrows must scroll. The count check
// shows that the Ctrl+arrow moves reorder entries rather than drop them.
TEST_P(ListKeysTest, KeysMoveTheSelectionAndKeepItInView) {
  Open(500);
  List().setFocus();
  List().Select(1);
  Keys(List(), GetParam().keys);
  // Page moves depend on row height, so those cases only require landing beyond entry 5.
  if (GetParam().expected_current > 0) {
    EXPECT_EQ(List().CurrentIndex(), GetParam().expected_current);
  } else {
    EXPECT_GT(List().CurrentIndex(), 5);
  }
  EXPECT_TRUE(CurrentInView()) << List().CurrentIndex();
  EXPECT_EQ(form_->file_list().Count(), 500);
}

// Traced: 40 Down presses from entry 1 reach 41. End then two Up presses go 500, 499, 498. Forty
// Ctrl+Down presses carry the moved entry from 1 to 41, and End then Ctrl+Up moves entry 500 to
// 499.
const ListKeysCase kListKeysCases[] = {
    {"End", {Qt::Key_End}, 500},
    {"EndThenHome", {Qt::Key_End, Qt::Key_Home}, 1},
    {"DownPastThePage", std::vector<QKeyCombination>(40, Qt::Key_Down), 41},
    {"EndThenUp", {Qt::Key_End, Qt::Key_Up, Qt::Key_Up}, 498},
    {"PageDown", {Qt::Key_PageDown, Qt::Key_PageDown}, 0},
    {"EndThenPageUp", {Qt::Key_End, Qt::Key_PageUp}, 0},
    // Move Up and Move Down by their shortcuts keep the moved entry in view.
    {"MoveDownPastThePage", std::vector<QKeyCombination>(40, Qt::CTRL | Qt::Key_Down), 41},
    {"EndThenMoveUp", {Qt::Key_End, Qt::CTRL | Qt::Key_Up}, 499},
};

// The case name becomes the test-name suffix, so names must stay unique and use only letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(Keys, ListKeysTest, ::testing::ValuesIn(kListKeysCases),
                         [](const auto& row) { return std::string(row.param.name); });

// Deleting entry 500 leaves 499 entries, and the new current entry must be a visible remaining
// row.
TEST_F(KeyboardTest, RemovingTheLastEntryKeepsTheNewCurrentEntryInView) {
  Open(500);
  List().setFocus();
  List().Select(1);
  QTest::keyClick(&List(), Qt::Key_End);
  QTest::keyClick(&List(), Qt::Key_Delete);
  EXPECT_EQ(form_->file_list().Count(), 499);
  EXPECT_TRUE(CurrentInView());
  // Move Down's entry, scrolled away with the scroll bar, comes back into view.
  List().Select(10);
  // Scrolling to the bottom takes entry 10 out of view. The check after Move Down therefore shows
  // the button scrolls back to the moved entry, now at 11.
  List().verticalScrollBar()->setValue(List().verticalScrollBar()->maximum());
  Find<QPushButton>(*form_, "PushButton8").click();
  EXPECT_EQ(List().CurrentIndex(), 11);
  EXPECT_TRUE(CurrentInView());
}

TEST_F(KeyboardTest, HintStaysTheListsTooltip) {
  Open(0);
  // Pins the exact tooltip text, so any rewording of the hint must be copied here.
  EXPECT_EQ(List().toolTip().toStdString(),
            "Drag and drop files here. Double-click item to remove it. Move | line to right and "
            "out of window to reveal full names.");
}

struct EnterCase {
  const char* name;
  Qt::Key key;
  Qt::KeyboardModifiers modifiers;
};

class EnterTest : public KeyboardTest, public ::testing::WithParamInterface<EnterCase> {};

// Return and keypad Enter on the focused help button each show the help message once. The same
// keys in either text box must add no second box.
TEST_P(EnterTest, EnterPressesTheFocusedButtonButNotFromATextBox) {
  Open(0);
  auto& help = Find<QPushButton>(*form_, "PushButton3");
  help.setFocus();
  QTest::keyClick(&help, GetParam().key, GetParam().modifiers);
  ASSERT_EQ(dialogs_.shown.size(), 1u);
  EXPECT_EQ(dialogs_.shown[0].rfind("Message: Horizontal joins take much longer", 0), 0u);
  // In a text box Enter presses nothing: no button is a default button.
  for (const char* name : {"Text1", "Text2"}) {
    auto& box = Find<QLineEdit>(*form_, name);
    box.setFocus();
    QTest::keyClick(&box, GetParam().key, GetParam().modifiers);
  }
  // The short wait lets any queued reaction to the keys run before the count is checked.
  QTest::qWait(50);
  EXPECT_EQ(dialogs_.shown.size(), 1u);
  // No button may be default or auto-default, since either would let Enter in a text box press it.
  for (QPushButton* button : form_->findChildren<QPushButton*>()) {
    EXPECT_FALSE(button->autoDefault() || button->isDefault())
        << button->objectName().toStdString();
  }
}

const EnterCase kEnterCases[] = {
    {"Return", Qt::Key_Return, Qt::NoModifier},
    {"KeypadEnter", Qt::Key_Enter, Qt::KeypadModifier},
};

INSTANTIATE_TEST_SUITE_P(Keys, EnterTest, ::testing::ValuesIn(kEnterCases),
                         [](const auto& row) { return std::string(row.param.name); });

TEST_F(KeyboardTest, EnterOnTheBrowseButtonOpensTheBrowser) {
  Open(0);
  auto& browse = Find<QPushButton>(*form_, "PushButton9");
  browse.setFocus();
  // Return on the browse button must open the folder browser with its title as the only box.
  QTest::keyClick(&browse, Qt::Key_Return);
  ASSERT_EQ(dialogs_.shown.size(), 1u);
  EXPECT_EQ(dialogs_.shown[0].rfind("BrowseForFolder: Save To This Folder", 0), 0u);
}

struct ShortcutCase {
  const char* name;
  QKeyCombination key;
  const char* focus;                 // the control that has the focus when the key is pressed
  std::string first_box;             // the start of the first box shown; empty: none
  std::vector<std::string> entries;  // the list afterwards, from A, B, C, D with B selected
};

class ShortcutTest : public KeyboardTest, public ::testing::WithParamInterface<ShortcutCase> {};

// Four entries A to D are added, with B as entry 2 current. The key goes to the named control, so
// the cases show which shortcuts work from a text box and which keys the box keeps for itself.
TEST_P(ShortcutTest, ShortcutRunsItsButtonsCommand) {
  const ShortcutCase& c = GetParam();
  Open(0);
  for (const char* text : {"A", "B", "C", "D"}) form_->file_list().Add(QString::fromLatin1(text));
  List().Select(2);
  QWidget& focus = Find<QWidget>(*form_, c.focus);
  focus.setFocus();
  QTest::keyClick(&focus, c.key.key(), c.key.keyboardModifiers());
  if (c.first_box.empty()) {
    // With no box expected, a short wait still lets a late box be caught.
    QTest::qWait(50);
    EXPECT_EQ(dialogs_.shown, std::vector<std::string>{});
  } else {
    // Start Joining answers from its worker.
    ASSERT_TRUE(WaitUntil([&] { return !dialogs_.shown.empty(); }));
    EXPECT_EQ(dialogs_.shown[0].substr(0, c.first_box.size()), c.first_box);
  }
  EXPECT_EQ(Entries(*form_), c.entries);
}

// The untouched list, for cases whose key must leave it as it was.
const std::vector<std::string> kAbcd = {"A", "B", "C", "D"};
// Traced from A B C D with B current: Ctrl+Up gives B A C D, Ctrl+Down gives A C B D, and Delete
// gives A C D. Ctrl+Z removes D, the last entry the setup added. Ctrl+Return fails with an error
// because A to D name no readable files.
const ShortcutCase kShortcutCases[] = {
    {"F1Help", Qt::Key_F1, "ListView1", "Message: Horizontal joins take much longer", kAbcd},
    {"F1FromTextBox", Qt::Key_F1, "Text1", "Message: Horizontal joins", kAbcd},
    {"CtrlOAddFiles", Qt::CTRL | Qt::Key_O, "ListView1", "OpenFiles: Add File(s)", kAbcd},
    {"CtrlShiftOAddAll", Qt::CTRL | Qt::SHIFT | Qt::Key_O, "Text2",
     "InputBox: Enter file extension to load:", kAbcd},
    {"CtrlReturnStartsJoining", Qt::CTRL | Qt::Key_Return, "Text2", "ErrorBox: ", kAbcd},
    {"CtrlUpMovesUp", Qt::CTRL | Qt::Key_Up, "ListView1", "", {"B", "A", "C", "D"}},
    {"CtrlDownMovesDown", Qt::CTRL | Qt::Key_Down, "ListView1", "", {"A", "C", "B", "D"}},
    {"CtrlDownFromAButton", Qt::CTRL | Qt::Key_Down, "PushButton3", "", {"A", "C", "B", "D"}},
    // Delete removes the current entry whatever the shift state; no key clears the list.
    {"CtrlShiftDeleteRemovesOne",
     Qt::CTRL | Qt::SHIFT | Qt::Key_Delete,
     "ListView1",
     "",
     {"A", "C", "D"}},
    {"CtrlShiftDeleteInATextBoxStaysThere", Qt::CTRL | Qt::SHIFT | Qt::Key_Delete, "Text1", "",
     kAbcd},
    {"CtrlZTakesBackTheLastAdd", Qt::CTRL | Qt::Key_Z, "ListView1", "", {"A", "B", "C"}},
    {"CtrlZInATextBoxIsTheBoxsOwn", Qt::CTRL | Qt::Key_Z, "Text1", "", kAbcd},
    {"DeleteInTheListRemoves", Qt::Key_Delete, "ListView1", "", {"A", "C", "D"}},
    {"DeleteInATextBoxStaysThere", Qt::Key_Delete, "Text1", "", kAbcd},
};

INSTANTIATE_TEST_SUITE_P(Keys, ShortcutTest, ::testing::ValuesIn(kShortcutCases),
                         [](const auto& row) { return std::string(row.param.name); });

// Two missing files make the join report errors. The first report's callback runs while the join
// is busy and presses Move Up, Delete and Start Joining, all of which must be ignored.
TEST_F(KeyboardTest, ShortcutsKeepTheBusyRulesOfTheirButtons) {
  Open(0);
  for (const char* text : {"/no/such/A.csv", "/no/such/B.csv"}) {
    form_->file_list().Add(QString::fromLatin1(text));
  }
  const std::vector<std::string> entries = {"/no/such/A.csv", "/no/such/B.csv"};
  // The report of the first missing file comes while the join runs.
  std::vector<std::string> during;
  dialogs_.on_error = [&](const QString&) {
    // The list is never empty here, so during is filled after the first report, and the later
    // reports press no keys.
    if (!during.empty()) return;
    List().Select(2);
    for (QKeyCombination key : {Qt::CTRL | Qt::Key_Up, Qt::CTRL | Qt::SHIFT | Qt::Key_Delete,
                                Qt::CTRL | Qt::Key_Return}) {
      QTest::keyClick(&List(), key.key(), key.keyboardModifiers());
    }
    during = Entries(*form_);
  };
  QTest::keyClick(&List(), Qt::Key_Return, Qt::ControlModifier);
  // Waits for the join to end and for three boxes: one report per missing file and the closing
  // report.
  ASSERT_TRUE(WaitUntil([&] { return !form_->WorkPending() && dialogs_.shown.size() >= 3; }));
  EXPECT_EQ(during, entries);
  // One join: a report for each missing file, then, as no file could be read, a report that
  // nothing was written instead of "Done.".
  EXPECT_EQ(dialogs_.shown.size(), 3u);
  EXPECT_EQ(dialogs_.shown.back().rfind("ErrorBox: Nothing was written to ", 0), 0u)
      << dialogs_.shown.back();
  EXPECT_EQ(Entries(*form_), entries);
}

TEST_F(FormTest, EveryControlHasAnAccessibleNameAndDescription) {
  auto form = LoadForm();
  int controls = 0;
  // Counts every button, text box, frame and progress bar, plus the list, and requires each to
  // carry both accessible texts.
  for (QWidget* widget : form->findChildren<QWidget*>()) {
    const bool control = qobject_cast<QAbstractButton*>(widget) ||
                         qobject_cast<QLineEdit*>(widget) || qobject_cast<QGroupBox*>(widget) ||
                         qobject_cast<QProgressBar*>(widget) || widget->objectName() == "ListView1";
    if (!control) continue;
    ++controls;
    SCOPED_TRACE(widget->objectName().toStdString());
    EXPECT_FALSE(widget->accessibleName().isEmpty());
    EXPECT_FALSE(widget->accessibleDescription().isEmpty());
  }
  // The design's 21, a box for each flag of the CSV option table and the three frames of their
  // scopes.
  EXPECT_EQ(controls, 21 + static_cast<int>(CsvOptionBoxes::Boxes().size()) + 3 +
                          static_cast<int>(CsvOptionBoxes::Fields().size()));
  struct Named {
    const char* control;
    const char* name;
  };
  // Spot-checks exact names for a few controls, as read through Qt's accessibility interface
  // rather than the widget properties.
  for (const Named& n : {Named{"PushButton9", "Choose output folder"},
                         Named{"Text2", "Output folder"}, Named{"Text1", "Other separator text"},
                         Named{"ListView1", "Files to join"}, Named{"PushButton2", "Start Joining"},
                         Named{"Option1", "Vertically append CSV files (up and down)"}}) {
    SCOPED_TRACE(n.control);
    QAccessibleInterface* control =
        QAccessible::queryAccessibleInterface(&Find<QWidget>(*form, n.control));
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(control->text(QAccessible::Name).toStdString(), n.name);
  }
}

TEST_F(FormTest, FramesLabelTheControlsInsideThem) {
  auto form = LoadForm();
  struct Labelled {
    const char* control;
    const char* frame;
  };
  // Each control must have exactly one label relation, and its name must equal the frame's current
  // title rather than fixed text.
  for (const Labelled& l :
       {Labelled{"Text1", "Frame2"}, Labelled{"Option4", "Frame2"}, Labelled{"Text2", "Frame6"},
        Labelled{"PushButton9", "Frame6"}, Labelled{"Option1", "Frame1"}}) {
    SCOPED_TRACE(l.control);
    QAccessibleInterface* control =
        QAccessible::queryAccessibleInterface(&Find<QWidget>(*form, l.control));
    ASSERT_NE(control, nullptr);
    std::vector<std::string> labels;
    // relations yields pairs of the related interface and its relation flags; only the interface's
    // name is kept.
    for (const auto& [label, relation] : control->relations(QAccessible::Label)) {
      labels.push_back(label->text(QAccessible::Name).toStdString());
    }
    EXPECT_EQ(labels,
              std::vector<std::string>{Find<QGroupBox>(*form, l.frame).title().toStdString()});
  }
}

}  // namespace
}  // namespace calvenor
