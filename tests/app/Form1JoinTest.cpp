/*
 * Drives the join started by PushButton2, both with the real engine and with scripted engines.
 * JoinTest prepares two input files, a path that does not exist and an output folder saved as
 * Text2. It records every JoinFinished outcome and can snapshot the bar, busy flag and cursor from
 * inside a dialog callback, which runs while the join is still in progress. Scripted engines set
 * in services.join reach the form only through JoinHost: they read choices, report progress, set
 * busy and poll Checkpoint for a stop. Each test waits for its outcomes and for WorkPending to
 * clear before checking dialogs and output.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTest>
#include <atomic>
#include <new>

#include "app/CaptionProgressBar.h"
#include "app/FileListView.h"
#include "app/FormFixture.h"
#include "base/Procedure.h"

namespace calvenor {
namespace {

using testing::Fixture;
using testing::FormTest;
using testing::WaitUntil;

// A window with two small input files and an output folder, ready to join.
class JoinTest : public FormTest {
 protected:
  void SetUp() override {
    // The inputs use CRLF line ends, and the expected outputs keep them.
    a_ = fixture_.Write(QStringLiteral("in/a.csv"), "1\r\n2\r\n");
    b_ = fixture_.Write(QStringLiteral("in/b.csv"), "3\r\n");
    // Only a path is built here and the file is never written, so reading it fails during the
    // join.
    missing_ = fixture_.Path(QStringLiteral("in/missing.csv"));
    out_ = fixture_.MakeFolder(QStringLiteral("out")) + QLatin1Char('/');
    // Text2 holds the output folder, with the trailing slash as part of the stored text.
    Store({{"Text2", out_.toStdString()}});
  }

  // Outcomes are logged in arrival order, refusals included, so tests can wait for a given count
  // of finished joins.
  std::unique_ptr<Form1> LoadJoinForm(Form1Services services) {
    auto form = LoadForm(std::move(services));
    QObject::connect(form.get(), &Form1::JoinFinished,
                     [this](JoinResult result) { outcomes_.push_back(result.outcome); });
    return form;
  }
  std::unique_ptr<Form1> LoadJoinForm() { return LoadJoinForm(Services()); }

  void AddEntries(Form1& form, const QStringList& paths) {
    for (const QString& path : paths) form.file_list().Add(path);
  }
  void StartJoining(Form1& form) { Find<QPushButton>(form, "PushButton2").click(); }
  // Returns false on timeout, which the tests turn into ASSERT failures.
  bool WaitForJoins(Form1& form, size_t count) {
    return WaitUntil([&] { return outcomes_.size() >= count && !form.WorkPending(); });
  }
  std::string Output() { return Fixture::Read(out_ + "joined.csv").toStdString(); }

  // What the window showed while a box was up.
  struct Seen {
    std::string caption;
    // -1 is a value the bar is never expected to show.
    double value = -1;
    bool busy = false;
    Qt::CursorShape pointer = Qt::ArrowCursor;
    bool operator==(const Seen&) const = default;
    friend std::ostream& operator<<(std::ostream& out, const Seen& s) {
      return out << '"' << s.caption << "\" " << s.value << (s.busy ? " busy " : " idle ")
                 << s.pointer;
    }
  };
  // Captures the bar's caption and value, the busy flag and the cursor shape at the moment of the
  // call.
  static Seen Look(Form1& form) {
    const auto& bar = Find<CaptionProgressBar>(form, "ProgressBar1");
    return Seen{bar.text().toStdString(), bar.Value(), form.Busy(), form.cursor().shape()};
  }

  QString a_, b_, missing_, out_;
  std::vector<JoinOutcome> outcomes_;
};

TEST_F(JoinTest, JoinFromTheButtonEndsWithDoneAndTheIdleBar) {
  auto form = LoadJoinForm();
  AddEntries(*form, {a_, b_});
  std::vector<Seen> at_message;
  dialogs_.on_message = [&](const QString&) { at_message.push_back(Look(*form)); };
  StartJoining(*form);
  ASSERT_TRUE(WaitForJoins(*form, 1));
  EXPECT_EQ(outcomes_, std::vector<JoinOutcome>{JoinOutcome::kDone});
  EXPECT_EQ(dialogs_.shown, std::vector<std::string>{"Message: Done."});
  // When "Done." appears, the bar is already back to "Progress Bar" at 0 and the window is idle,
  // so the message comes after cleanup.
  EXPECT_EQ(at_message, (std::vector<Seen>{{"Progress Bar", 0.0, false, Qt::ArrowCursor}}));
  EXPECT_EQ(Output(), "1\r\n2\r\n3\r\n");
}

struct DirectionCase {
  const char* name;
  std::vector<const char*> clicks;
  const char* text1;
  std::string output;
};

// Each row gives the radio buttons to click, the Text1 separator and the output expected from a
// ("1", "2") and b ("3").
class JoinDirectionTest : public JoinTest, public ::testing::WithParamInterface<DirectionCase> {};

TEST_P(JoinDirectionTest, OptionsAndText1ChooseTheJoin) {
  auto form = LoadJoinForm();
  for (const char* name : GetParam().clicks) Find<QRadioButton>(*form, name).click();
  Find<QLineEdit>(*form, "Text1").setText(QString::fromLatin1(GetParam().text1));
  AddEntries(*form, {a_, b_});
  StartJoining(*form);
  ASSERT_TRUE(WaitForJoins(*form, 1));
  EXPECT_EQ(Output(), GetParam().output);
}

// Horizontal rows pair lines by position: "1" with "3", and a's extra "2" stands alone with no
// separator. The row with no clicks keeps the first-start choices, vertical and comma-space.
const DirectionCase kDirectionCases[] = {
    {"Vertical", {}, "", "1\r\n2\r\n3\r\n"},
    {"HorizontalCommaSpace", {"Option2"}, "", "1, 3\r\n2\r\n"},
    {"HorizontalComma", {"Option2", "Option4"}, "", "1,3\r\n2\r\n"},
    {"HorizontalTypedSeparator", {"Option2", "Option5"}, " | ", "1 | 3\r\n2\r\n"},
};

// The row's name becomes the instance's test name.
INSTANTIATE_TEST_SUITE_P(Joins, JoinDirectionTest, ::testing::ValuesIn(kDirectionCases),
                         [](const auto& row) { return std::string(row.param.name); });

TEST_F(JoinTest, RefusalsShowTheirMessageAndTouchNothing) {
  auto form = LoadJoinForm();
  // The first start has an empty list. A refusal still emits JoinFinished, which is why one
  // outcome can be awaited.
  StartJoining(*form);
  ASSERT_TRUE(WaitForJoins(*form, 1));
  AddEntries(*form, {a_});
  // The second start has one file, but its output folder does not exist.
  Find<QLineEdit>(*form, "Text2").setText(fixture_.Path(QStringLiteral("nowhere")));
  StartJoining(*form);
  ASSERT_TRUE(WaitForJoins(*form, 2));
  EXPECT_EQ(dialogs_.shown, (std::vector<std::string>{
                                "Message: No files added.",
                                "Message: Folder does not exist. Please select another folder."}));
  EXPECT_EQ(outcomes_, (std::vector<JoinOutcome>{JoinOutcome::kRefused, JoinOutcome::kRefused}));
}

TEST_F(JoinTest, FailureBoxShowsWhileTheBarShowsTheFileAndTheWindowIsBusy) {
  auto form = LoadJoinForm();
  // The missing file is second of three, so the error comes while the bar names it.
  AddEntries(*form, {a_, missing_, b_});
  std::vector<Seen> at_error;
  dialogs_.on_error = [&](const QString&) { at_error.push_back(Look(*form)); };
  StartJoining(*form);
  ASSERT_TRUE(WaitForJoins(*form, 1));
  // While the second of three files is read, the bar shows 2/3 of 100, about 66.7. The error box
  // appears while the window is still busy with the wait cursor.
  EXPECT_EQ(at_error,
            (std::vector<Seen>{{"Processing: missing.csv", 2.0 / 3 * 100, true, Qt::WaitCursor}}));
  ASSERT_EQ(dialogs_.shown.size(), 2u);
  // rfind with position 0 returning 0 is a prefix test.
  EXPECT_EQ(dialogs_.shown[0].rfind("ErrorBox: ", 0), 0u);
  EXPECT_NE(dialogs_.shown[0].find(missing_.toStdString()), std::string::npos);
  EXPECT_EQ(dialogs_.shown[1], "Message: Done.");
  // The unreadable file is skipped, and the join still completes with the other two.
  EXPECT_EQ(Output(), "1\r\n2\r\n3\r\n");
}

// Every editing path is tried while the error box holds the join mid-run. Only Add File(s) may
// change the list.
TEST_F(JoinTest, EditingCommandsDoNothingWhileAJoinRunsButAddingStaysLive) {
  auto form = LoadJoinForm();
  const QString c = fixture_.Write(QStringLiteral("in/c.csv"), "4\r\n");
  AddEntries(*form, {a_, missing_, b_, c});
  auto& list = Find<FileListView>(*form, "ListView1");
  form->ShowCentred();
  std::vector<std::string> during;
  // The scripted answer to the Open Files dialog: one path, with false in the answer's second
  // field.
  dialogs_.open_files = {OpenFilesAnswer{QStringLiteral("/added/while/busy.csv"), false}};
  dialogs_.on_error = [&](const QString&) {
    // Delete key and double-click on an entry, then Move Up, Move Down and Clear List. None of
    // these may change the list.
    list.Select(2);
    QTest::keyClick(&list, Qt::Key_Delete);
    QTest::mouseDClick(list.viewport(), Qt::LeftButton, Qt::NoModifier,
                       list.visualRect(list.model()->index(2, 0)).center());
    for (const char* button : {"PushButton5", "PushButton8", "PushButton6"}) {
      Find<QPushButton>(*form, button).click();
    }
    // Dragging the last entry onto the first would swap them under the join.
    SendMouse(list, QEvent::MouseButtonPress, EntryCentre(list, 4), Qt::LeftButton);
    SendMouse(list, QEvent::MouseMove, EntryCentre(list, 1), Qt::LeftButton);
    SendMouse(list, QEvent::MouseButtonRelease, EntryCentre(list, 1), Qt::NoButton);
    // A second start does nothing while the join runs; adding files still works.
    StartJoining(*form);
    // PushButton1 opens the scripted dialog, whose path is appended even though a join is running.
    Find<QPushButton>(*form, "PushButton1").click();
    during = Entries(*form);
  };
  StartJoining(*form);
  ASSERT_TRUE(WaitForJoins(*form, 1));
  // The list keeps its order and gains only the added path at its end.
  EXPECT_EQ(during,
            (std::vector<std::string>{a_.toStdString(), missing_.toStdString(), b_.toStdString(),
                                      c.toStdString(), "/added/while/busy.csv"}));
  EXPECT_EQ(outcomes_, std::vector<JoinOutcome>{JoinOutcome::kDone});
  // The file added mid-join is not in this join's output; c, present from the start, is.
  EXPECT_EQ(Output(), "1\r\n2\r\n3\r\n4\r\n");
  // Three boxes in order: the error box, the Open Files dialog and "Done.".
  ASSERT_EQ(dialogs_.shown.size(), 3u);
  EXPECT_EQ(dialogs_.shown[1], "OpenFiles: Add File(s) - Hold Ctrl to select multiple files");
  EXPECT_EQ(dialogs_.shown[2], "Message: Done.");
  // Idle again: the editing commands work.
  list.Select(5);
  QTest::keyClick(&list, Qt::Key_Delete);
  EXPECT_EQ(Entries(*form), (std::vector<std::string>{a_.toStdString(), missing_.toStdString(),
                                                      b_.toStdString(), c.toStdString()}));
}

// The join is cancelled: it leaves no half-written output (there was no old one to keep).
TEST_F(JoinTest, ClosingDuringAJoinStopsItAndLeavesNoPartialOutput) {
  auto form = LoadJoinForm();
  form->ShowCentred();
  AddEntries(*form, {a_, missing_, b_});
  // The window is closed from inside the error box, while the join is mid-run.
  dialogs_.on_error = [&](const QString&) { form->close(); };
  StartJoining(*form);
  // Waits for the window to hide, not for an outcome, because the outcome arrives after the close.
  ASSERT_TRUE(WaitUntil([&] { return !form->isVisible(); }));
  EXPECT_FALSE(form->WorkPending());
  EXPECT_FALSE(QFile::exists(out_ + "joined.csv"));
  // Hidden files are listed too, so any temporary file left by the cancelled write would fail
  // here.
  EXPECT_EQ(QDir(out_).entryList(QDir::Files | QDir::Hidden), QStringList());
  // The window's position is stored on close even though a join was running.
  EXPECT_NE(Stored("Left"), "<absent>");
  ASSERT_TRUE(WaitUntil([&] { return !outcomes_.empty(); }));
  EXPECT_EQ(outcomes_, std::vector<JoinOutcome>{JoinOutcome::kCancelled});
  // Only the error box was shown; a cancelled join shows no "Done.".
  EXPECT_EQ(dialogs_.shown.size(), 1u);
}

// A stand-in for the engine that runs until its host asks it to stop.
TEST_F(JoinTest, ClosingStopsAJoinAtItsNextCheckpoint) {
  std::atomic<bool> started{false};
  // Stays -1 until the engine runs its check after the stop.
  std::atomic<int> checkpoints_after_stop{-1};
  Form1Services services = Services();
  services.join = [&](JoinHost& host) {
    host.SetBusy(true);
    started = true;
    while (host.Checkpoint()) QThread::msleep(1);
    // After a stop, a further Checkpoint must also return false, which records 0.
    checkpoints_after_stop = host.Checkpoint() ? 1 : 0;
    host.SetBusy(false);
    return JoinResult{.outcome = JoinOutcome::kCancelled, .failures = 0};
  };
  auto form = LoadJoinForm(std::move(services));
  form->ShowCentred();
  StartJoining(*form);
  ASSERT_TRUE(WaitUntil([&] { return started && form->cursor().shape() == Qt::WaitCursor; }));
  EXPECT_TRUE(form->Busy());
  // Checked right after close returns: close waits until the engine has returned and no work is
  // left.
  form->close();
  EXPECT_EQ(checkpoints_after_stop, 0);
  EXPECT_FALSE(form->WorkPending());
}

// A failure that escapes the engine's steps is shown with where it happened; the window is
// usable again afterwards.
TEST_F(JoinTest, AFailureOutsideEveryStepIsReportedWithItsStepAndTheWindowGoesIdle) {
  Form1Services services = Services();
  // The step runs and sets busy, then an exception is thrown outside any step and never caught by
  // the engine.
  services.join = [](JoinHost& host) -> JoinResult {
    Procedure procedure(QString::fromLatin1(location::kStartJoining), host);
    procedure.Step(112, [&] { host.SetBusy(true); });
    throw std::bad_alloc();
  };
  auto form = LoadJoinForm(std::move(services));
  form->ShowCentred();
  StartJoining(*form);
  ASSERT_TRUE(WaitForJoins(*form, 1));
  ASSERT_EQ(dialogs_.shown.size(), 1u);
  EXPECT_EQ(PlainLineBreaks(QString::fromStdString(dialogs_.shown[0])).section('\n', 0, 1),
            QStringLiteral("ErrorBox: std::bad_alloc\n") +
                QString::fromLatin1(location::kStartJoining) + QStringLiteral("at line 112"));
  // An escaping exception ends as kStopped, apart from kCancelled and kDone.
  EXPECT_EQ(outcomes_, std::vector<JoinOutcome>{JoinOutcome::kStopped});
  // This engine never clears busy, so the form itself must reset busy and restore the arrow
  // cursor.
  ASSERT_TRUE(WaitUntil([&] { return form->cursor().shape() == Qt::ArrowCursor; }));
  EXPECT_FALSE(form->Busy());
}

// The engine reads the choices before and after the UI changes them. It must see the new values,
// not a copy taken at start.
TEST_F(JoinTest, TheEngineSeesTheChoicesLiveAndTheLatestProgress) {
  std::atomic<bool> first_read{false};
  std::atomic<bool> go_on{false};
  std::vector<SeparatorChoice> separators;
  std::vector<JoinDirection> directions;
  std::vector<std::string> folders;
  Form1Services services = Services();
  services.join = [&](JoinHost& host) {
    separators.push_back(host.Separator());
    directions.push_back(host.Direction());
    folders.push_back(host.OutputFolderText().toStdString());
    first_read = true;
    while (!go_on) QThread::msleep(1);
    separators.push_back(host.Separator());
    directions.push_back(host.Direction());
    // 10001 quick updates: whatever happens to the ones in between, the bar must end on the last
    // pair, "step 10000" at 100.
    for (int i = 0; i <= 10000; ++i) {
      host.SetProgressValue(i / 100.0);
      host.SetProgressText(QStringLiteral("step %1").arg(i));
    }
    host.ShowMessage(QStringLiteral("end"));
    return JoinResult{.outcome = JoinOutcome::kDone, .failures = 0};
  };
  auto form = LoadJoinForm(std::move(services));
  std::vector<Seen> at_message;
  dialogs_.on_message = [&](const QString&) { at_message.push_back(Look(*form)); };
  StartJoining(*form);
  ASSERT_TRUE(WaitUntil([&] { return first_read.load(); }));
  Find<QRadioButton>(*form, "Option2").click();
  Find<QRadioButton>(*form, "Option5").click();
  Find<QLineEdit>(*form, "Text1").setText(QStringLiteral(";"));
  go_on = true;
  ASSERT_TRUE(WaitForJoins(*form, 1));
  ASSERT_EQ(separators.size(), 2u);
  // Before the clicks the engine sees the first-start defaults, comma-space and vertical.
  EXPECT_EQ(separators[0].mode, SeparatorMode::kCommaSpace);
  EXPECT_EQ(separators[1].mode, SeparatorMode::kOther);
  EXPECT_EQ(separators[1].other_text.toStdString(), ";");
  EXPECT_EQ(directions,
            (std::vector<JoinDirection>{JoinDirection::kVertical, JoinDirection::kHorizontal}));
  // The folder is read only once, before the wait.
  EXPECT_EQ(folders, std::vector<std::string>{out_.toStdString()});
  // When the engine's message box is shown, the bar holds the last progress, and the window is
  // idle because this engine never set busy.
  EXPECT_EQ(at_message, (std::vector<Seen>{{"step 10000", 100.0, false, Qt::ArrowCursor}}));
}

TEST_F(JoinTest, NoSeparatorButtonMeansNoSeparatorMode) {
  // Every radio button is stored False, so neither a direction nor a separator is chosen at load.
  Store({{"Option3", "False"},
         {"Option4", "False"},
         {"Option5", "False"},
         {"Option1", "False"},
         {"Option2", "False"}});
  std::vector<SeparatorMode> modes;
  std::vector<JoinDirection> directions;
  Form1Services services = Services();
  services.join = [&](JoinHost& host) {
    modes.push_back(host.Separator().mode);
    directions.push_back(host.Direction());
    return JoinResult{.outcome = JoinOutcome::kDone, .failures = 0};
  };
  auto form = LoadJoinForm(std::move(services));
  StartJoining(*form);
  ASSERT_TRUE(WaitForJoins(*form, 1));
  // With no button checked the host reports kNone for both choices, and the engine still runs.
  EXPECT_EQ(modes, std::vector<SeparatorMode>{SeparatorMode::kNone});
  EXPECT_EQ(directions, std::vector<JoinDirection>{JoinDirection::kNone});
}

}  // namespace
}  // namespace calvenor
