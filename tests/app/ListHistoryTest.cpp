/*
 * Checks the list's undo history: each command that changes the list is one step, which Ctrl+Z
 * takes back and Ctrl+Shift+Z makes again. HistoryTest writes sample files under the fixture's app
 * and more folders and loads the window. It fills the list with A to D, clears the history so the
 * fill cannot be undone, and makes B current. A table pairs each command's driver with the
 * expected list after it. The remaining tests cover undo around a running join and redo steps
 * dropped by a new command.
 */
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <functional>

#include "app/FileListView.h"
#include "app/FormFixture.h"

namespace calvenor {
namespace {

using testing::FormTest;
using testing::WaitUntil;

// The shown, active window with [A, B, C, D] in its list (B current), and files of its own.
class HistoryTest : public FormTest {
 public:
  void SetUp() override {
    // s1.csv becomes the single sample the Load Samples case expects, and x.csv and y.csv fill the
    // folder that the add cases use.
    fixture_.Write(QStringLiteral("app/Samples/s1.csv"), "1");
    folder_ = fixture_.MakeFolder(QStringLiteral("more"));
    fixture_.Write(QStringLiteral("more/x.csv"), "x");
    fixture_.Write(QStringLiteral("more/y.csv"), "y");
    form_ = LoadForm();
    // The starting entries are no step of the history: they are there before it begins.
    for (const char* text : {"A", "B", "C", "D"}) form_->file_list().Add(QString::fromLatin1(text));
    // Clearing the stack after the Adds makes A B C D the floor that undo returns to.
    form_->history().stack().clear();
    form_->ShowCentred();
    form_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form_.get()));
    // B, entry 2, is made current after activation for the commands that act on the current entry.
    List().Select(2);
  }
  FileListView& List() { return Find<FileListView>(*form_, "ListView1"); }
  void Mouse(QEvent::Type type, int entry, Qt::MouseButtons buttons) {
    SendMouse(List(), type, EntryCentre(List(), entry), buttons);
  }
  void Key(QKeyCombination key) {
    // Keys go to the window, not the list, so the undo shortcuts are tested as window-wide.
    QTest::keyClick(form_.get(), key.key(), key.keyboardModifiers());
  }
  // The list after the more folder's two files are added to A B C D, with x.csv before y.csv.
  std::vector<std::string> X() const {
    return {
        "A", "B", "C", "D", (folder_ + "/x.csv").toStdString(), (folder_ + "/y.csv").toStdString()};
  }

  QString folder_;
  std::unique_ptr<Form1> form_;
};

struct HistoryCase {
  const char* name;
  // command drives the window. after yields the expected list and takes the fixture because folder
  // paths are known only after SetUp.
  std::function<void(HistoryTest&, Form1&)> command;
  std::function<std::vector<std::string>(const HistoryTest&)> after;
};

class UndoTest : public HistoryTest, public ::testing::WithParamInterface<HistoryCase> {};

using Entries_ = std::vector<std::string>;

// Every command that changes the list is one step: Ctrl+Z takes it back whole, Ctrl+Shift+Z
// makes it again.
TEST_P(UndoTest, CtrlZTakesTheCommandBackAndCtrlShiftZMakesItAgain) {
  const HistoryCase& c = GetParam();
  const Entries_ before = {"A", "B", "C", "D"};
  c.command(*this, *form_);
  // Some commands run as background work, so the list is read only after that work ends.
  ASSERT_TRUE(WaitUntil([&] { return !form_->WorkPending(); }));
  const Entries_ after = c.after(*this);
  ASSERT_EQ(Entries(*form_), after);
  Key(Qt::CTRL | Qt::Key_Z);
  EXPECT_EQ(Entries(*form_), before);
  // After undo some entry is still current; indexes count from 1.
  EXPECT_GE(List().CurrentIndex(), 1);
  Key(Qt::CTRL | Qt::SHIFT | Qt::Key_Z);
  EXPECT_EQ(Entries(*form_), after);
  // And back once more: the step is whole in both directions.
  Key(Qt::CTRL | Qt::Key_Z);
  EXPECT_EQ(Entries(*form_), before);
  // Only one step was made, so once it is undone nothing remains to undo.
  EXPECT_FALSE(form_->history().CanUndo());
}

const HistoryCase kHistoryCases[] = {
    {"DeleteKey", [](HistoryTest& t, Form1&) { QTest::keyClick(&t.List(), Qt::Key_Delete); },
     [](const HistoryTest&) {
       return Entries_{"A", "C", "D"};
     }},
    {"DoubleClick",
     [](HistoryTest& t, Form1&) {
       // Double-clicking entry 3, C, removes it.
       QTest::mouseDClick(t.List().viewport(), Qt::LeftButton, {},
                          FormTest::EntryCentre(t.List(), 3));
     },
     [](const HistoryTest&) {
       return Entries_{"A", "B", "D"};
     }},
    {"ClearList",
     [](HistoryTest&, Form1& f) { FormTest::Find<QPushButton>(f, "PushButton6").click(); },
     [](const HistoryTest&) { return Entries_{}; }},
    {"MoveUp",
     [](HistoryTest&, Form1& f) { FormTest::Find<QPushButton>(f, "PushButton5").click(); },
     [](const HistoryTest&) {
       return Entries_{"B", "A", "C", "D"};
     }},
    {"MoveDown",
     [](HistoryTest&, Form1& f) { FormTest::Find<QPushButton>(f, "PushButton8").click(); },
     [](const HistoryTest&) {
       return Entries_{"A", "C", "B", "D"};
     }},
    // A drag over several entries swaps at each; the whole drag is one step.
    {"DragOverSeveralEntries",
     [](HistoryTest& t, Form1&) {
       // Traced: the press takes A at entry 1. The move to 2 swaps A with B, giving B A C D. The
       // move straight to 4 swaps A with D, giving B D C A, so C, which was skipped, stays put.
       t.Mouse(QEvent::MouseButtonPress, 1, Qt::LeftButton);
       t.Mouse(QEvent::MouseMove, 2, Qt::LeftButton);
       t.Mouse(QEvent::MouseMove, 4, Qt::LeftButton);
       t.Mouse(QEvent::MouseButtonRelease, 4, Qt::NoButton);
     },
     [](const HistoryTest&) {
       return Entries_{"B", "D", "C", "A"};
     }},
    {"AddFiles",
     [](HistoryTest& t, Form1& f) {
       // The answer gives the folder and then each chosen name, separated by NUL characters.
       t.dialogs_.open_files = {
           OpenFilesAnswer{t.folder_ + QChar(u'\0') + "x.csv" + QChar(u'\0') + "y.csv", false}};
       FormTest::Find<QPushButton>(f, "PushButton1").click();
     },
     [](const HistoryTest& t) { return t.X(); }},
    {"AddAllFromAFolder",
     [](HistoryTest& t, Form1& f) {
       // Queues the extension for the input box, then the folder for the browser.
       t.dialogs_.inputs = {QStringLiteral("csv")};
       t.dialogs_.folders = {t.folder_};
       FormTest::Find<QPushButton>(f, "PushButton4").click();
     },
     [](const HistoryTest& t) { return t.X(); }},
    {"DropAFolder", [](HistoryTest& t, Form1& f) { f.AddStartPaths({t.folder_}); },
     [](const HistoryTest& t) { return t.X(); }},
    {"LoadSamples",
     [](HistoryTest& t, Form1& f) {
       // Queues a single answer, no, for the question this button asks.
       t.dialogs_.questions = {false};
       FormTest::Find<QPushButton>(f, "PushButton7").click();
     },
     [](const HistoryTest& t) {
       return Entries_{"A", "B", "C", "D", (t.app_folder_ + "/Samples/s1.csv").toStdString()};
     }},
};

INSTANTIATE_TEST_SUITE_P(ListCommands, UndoTest, ::testing::ValuesIn(kHistoryCases),
                         [](const auto& row) { return std::string(row.param.name); });

TEST_F(HistoryTest, ClearListThenCtrlZThenStartJoiningJoinsTheFilesAgain) {
  // Clears the list, adds two real files, clears again and undoes that clear. The restored entries
  // must be real paths the join can read, so joined.csv holds both lines in list order.
  const QString a = fixture_.Write(QStringLiteral("in/a.csv"), "1\r\n");
  const QString b = fixture_.Write(QStringLiteral("in/b.csv"), "2\r\n");
  const QString out = fixture_.MakeFolder(QStringLiteral("out")) + QLatin1Char('/');
  Find<QLineEdit>(*form_, "Text2").setText(out);
  Find<QPushButton>(*form_, "PushButton6").click();
  form_->file_list().Add(a);
  form_->file_list().Add(b);
  Find<QPushButton>(*form_, "PushButton6").click();
  Key(Qt::CTRL | Qt::Key_Z);
  ASSERT_EQ(Entries(*form_), (Entries_{a.toStdString(), b.toStdString()}));
  Key(Qt::CTRL | Qt::Key_Return);
  ASSERT_TRUE(WaitUntil([&] { return !dialogs_.shown.empty() && !form_->WorkPending(); }));
  EXPECT_EQ(dialogs_.shown, Entries_{"Message: Done."});
  EXPECT_EQ(testing::Fixture::Read(out + QStringLiteral("joined.csv")).toStdString(), "1\r\n2\r\n");
}

TEST_F(HistoryTest, UndoDoesNothingWhileAJoinRuns) {
  // Move Up makes the step to undo. A B C D name missing files, so the join stops at a report.
  Find<QPushButton>(*form_, "PushButton5").click();  // B A C D
  std::vector<std::string> during;
  // The join waits in the report of the first missing file: undo then changes nothing.
  dialogs_.on_error = [&](const QString&) {
    if (!during.empty()) return;
    // Ctrl+Z pressed inside the first report, while the join runs, must leave B A C D. The same
    // key after the join ends undoes the move.
    Key(Qt::CTRL | Qt::Key_Z);
    during = Entries(*form_);
  };
  Key(Qt::CTRL | Qt::Key_Return);
  ASSERT_TRUE(WaitUntil([&] { return !form_->WorkPending() && !during.empty(); }));
  EXPECT_EQ(during, (Entries_{"B", "A", "C", "D"}));
  Key(Qt::CTRL | Qt::Key_Z);
  EXPECT_EQ(Entries(*form_), (Entries_{"A", "B", "C", "D"}));
}

TEST_F(HistoryTest, ANewCommandAfterAnUndoDropsWhatCouldBeRedone) {
  // Undoing Move Up leaves it redoable, but the delete that follows drops it. Ctrl+Shift+Z then
  // changes nothing, and Ctrl+Z undoes the delete.
  Find<QPushButton>(*form_, "PushButton5").click();  // B A C D
  Key(Qt::CTRL | Qt::Key_Z);                         // A B C D
  List().Select(4);
  QTest::keyClick(&List(), Qt::Key_Delete);  // A B C
  Key(Qt::CTRL | Qt::SHIFT | Qt::Key_Z);
  EXPECT_EQ(Entries(*form_), (Entries_{"A", "B", "C"}));
  Key(Qt::CTRL | Qt::Key_Z);
  EXPECT_EQ(Entries(*form_), (Entries_{"A", "B", "C", "D"}));
}

}  // namespace
}  // namespace calvenor
