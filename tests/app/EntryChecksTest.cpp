/*
 * Tests the entry checks: the text that describes one file's check, the order and threading of
 * checks over a list, and the tooltips that show them in the window. A scripted check stands in
 * for the engine. It can hold each check at a gate, so tests can catch a check while it runs,
 * remove its entry or stop the checks meanwhile, and then let it finish. The form tests use real
 * files, a missing file and a named pipe, and compare each header with the entry that is first at
 * the time.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QHelpEvent>
#include <QPushButton>
#include <QTest>
#include <QThread>
#include <QToolTip>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

#include "app/EntryChecks.h"
#include "app/FileListView.h"
#include "app/FormFixture.h"
#include "base/Failures.h"

namespace calvenor {
namespace {

using testing::FormTest;
using testing::WaitUntil;

// A stand-in for the engine's check: it records what it checked and on which thread, and waits
// at a gate while the gate is shut (at most ten seconds, so that a broken test ends).
class ScriptedCheck {
 public:
  // Records the path and the calling thread, then counts itself as running until the gate opens.
  // Every path gets the same result, so any later entry's header matches the first's.
  FileCheck Check(const QString& path) {
    std::unique_lock lock(mutex_);
    checked_.push_back(path.toStdString());
    threads_.push_back(QThread::currentThread());
    ++running_;
    // The wait releases the mutex while blocked, so SetOpen, Running and the other readers can
    // take it. With the gate open, the predicate holds at once and there is no wait.
    gate_.wait_for(lock, std::chrono::seconds(10), [this] { return open_; });
    --running_;
    FileCheck check;
    check.encoding = QStringLiteral("ASCII");
    check.line_ends = QStringLiteral("LF");
    check.lines = 2;
    check.records = 2;
    check.fields = 2;
    check.header = "a,b";
    check.empty = false;
    return check;
  }
  // The lambda holds a shared_ptr to the script, so the script lives as long as any copy of the
  // function. This matters when a check is still running after Stop or after the window closes.
  EntryChecks::Check Function(const std::shared_ptr<ScriptedCheck>& self) {
    return [self](const QString& path) { return self->Check(path); };
  }
  // The notify comes after the lock is released, so a woken check can take the mutex at once.
  void SetOpen(bool open) {
    {
      std::lock_guard lock(mutex_);
      open_ = open;
    }
    gate_.notify_all();
  }
  std::vector<std::string> Checked() {
    std::lock_guard lock(mutex_);
    return checked_;
  }
  std::vector<QThread*> Threads() {
    std::lock_guard lock(mutex_);
    return threads_;
  }
  int Running() {
    std::lock_guard lock(mutex_);
    return running_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable gate_;
  // Open by default: checks return at once unless a test shuts the gate.
  bool open_ = true;
  std::vector<std::string> checked_;
  std::vector<QThread*> threads_;
  // The number of calls now inside Check, counted from entry to just before return.
  int running_ = 0;
};

struct TextCase {
  const char* name;
  FileCheck check;
  bool first_entry;
  const char* text;
};

// Builds a check with three lines. An empty header means an empty file: for example, Check("none
// (empty)", "none", 0, ',', "") gives records 0 and empty true; any other header gives 2 records.
FileCheck Check(const char* encoding, const char* ends, int fields, char delimiter,
                const char* header) {
  FileCheck check;
  check.encoding = QString::fromLatin1(encoding);
  check.line_ends = QString::fromLatin1(ends);
  check.lines = 3;
  check.records = *header == 0 ? 0 : 2;
  check.fields = fields;
  check.delimiter = delimiter;
  check.header = header;
  check.empty = *header == 0;
  return check;
}

// Lets gtest print a failing row by its name rather than as raw bytes.
void PrintTo(const TextCase& row, std::ostream* out) { *out << row.name; }

class EntryCheckTextTest : public ::testing::TestWithParam<TextCase> {};

// A first entry is passed no first check. Every other row is compared with a fixed first file that
// has header "a,b" and delimiter ','.
TEST_P(EntryCheckTextTest, OneNamedLinePerColumnAndTheHeaderAgainstTheFirstEntrys) {
  const TextCase& c = GetParam();
  const FileCheck first = Check("ASCII", "CR LF", 2, ',', "a,b");
  const QString text =
      EntryCheckText(QStringLiteral("/in/f.csv"), c.check, c.first_entry ? nullptr : &first);
  EXPECT_EQ(text.toStdString(), c.text);
}

// "a,c" against "a,b" reports c as extra and b as missing. A tab delimiter is written as "tab".
// The empty file gets no Delimiter line at all.
const TextCase kTextCases[] = {
    {"FirstEntry", Check("ASCII", "CR LF", 2, ',', "a,b"), true,
     "Encoding: ASCII\nLine ends: CR LF\nLines: 3\nRecords: 2\nFields in the first record: 2\n"
     "Delimiter: ,\nHeader: the others are compared with it"},
    {"SameHeader", Check("UTF-8", "LF", 2, ',', "a,b"), false,
     "Encoding: UTF-8\nLine ends: LF\nLines: 3\nRecords: 2\nFields in the first record: 2\n"
     "Delimiter: ,\nHeader against the first file's: same"},
    {"OtherColumns", Check("ASCII", "mixed", 2, ',', "a,c"), false,
     "Encoding: ASCII\nLine ends: mixed\nLines: 3\nRecords: 2\nFields in the first record: 2\n"
     "Delimiter: ,\nHeader against the first file's: differs: extra: c; missing: b"},
    {"OtherDelimiter", Check("ASCII", "LF", 3, '\t', "a\tb\tc"), false,
     "Encoding: ASCII\nLine ends: LF\nLines: 3\nRecords: 2\nFields in the first record: 3\n"
     "Delimiter: tab\nHeader against the first file's: differs: delimiter tab, not ,"},
    // An empty file has no delimiter to tell.
    {"EmptyFile", Check("none (empty)", "none", 0, ',', ""), false,
     "Encoding: none (empty)\nLine ends: none\nLines: 3\nRecords: 0\n"
     "Fields in the first record: 0\nHeader against the first file's: none (empty)"},
};

INSTANTIATE_TEST_SUITE_P(Checks, EntryCheckTextTest, ::testing::ValuesIn(kTextCases),
                         [](const auto& row) { return std::string(row.param.name); });

// The checks' side without a window: a list, the checks and a scripted engine.
class EntryChecksTest : public ::testing::Test {
 protected:
  // Numbers from 1: Paths(3) is /in/p1.csv, /in/p2.csv, /in/p3.csv.
  static QStringList Paths(int count) {
    QStringList paths;
    for (int i = 1; i <= count; ++i) paths.append(QStringLiteral("/in/p%1.csv").arg(i));
    return paths;
  }

  std::shared_ptr<ScriptedCheck> script_ = std::make_shared<ScriptedCheck>();
  FileList list_;
  // Members start in declaration order, so script_ and list_ exist before checks_ binds to them.
  EntryChecks checks_{list_, script_->Function(script_)};
};

// Pausing while the five paths go in lets all of them queue before any check starts. The expected
// order is the first entry, then from the newest back to the oldest. Entry 3's last line says
// "same" because the script gives every file the header "a,b".
TEST_F(EntryChecksTest, TheFirstEntryIsCheckedFirstThenTheNewestAndNeverOnTheWindowsThread) {
  checks_.SetPaused(true);
  list_.Append(Paths(5));
  checks_.SetPaused(false);
  ASSERT_TRUE(WaitUntil([&] { return checks_.Outstanding() == 0; }));
  EXPECT_EQ(script_->Checked(), (std::vector<std::string>{"/in/p1.csv", "/in/p5.csv", "/in/p4.csv",
                                                          "/in/p3.csv", "/in/p2.csv"}));
  for (QThread* thread : script_->Threads()) EXPECT_NE(thread, QThread::currentThread());
  EXPECT_EQ(checks_.Describe(3).section(QLatin1Char('\n'), -1).toStdString(),
            "Header against the first file's: same");
}

// The slow check is held at the gate when its entry is removed. Outstanding drops to 0 at once,
// although the engine call has not returned.
TEST_F(EntryChecksTest, AChecksResultIsDroppedWhenItsEntryLeftTheListMeanwhile) {
  script_->SetOpen(false);
  list_.Add(QStringLiteral("/in/slow.csv"));
  ASSERT_TRUE(WaitUntil([&] { return script_->Running() == 1; }));
  EXPECT_EQ(checks_.Describe(1).toStdString(), kBeingChecked);
  list_.Remove(1);
  EXPECT_EQ(checks_.Outstanding(), 0);
  script_->SetOpen(true);
  // Checks run one after another: once the next one is in, the dropped one has come back.
  list_.Add(QStringLiteral("/in/next.csv"));
  ASSERT_TRUE(WaitUntil([&] { return checks_.Outstanding() == 0; }));
  // Adding the same path again starts a fresh check: the result that came back after the removal
  // was not kept for it.
  list_.Add(QStringLiteral("/in/slow.csv"));
  EXPECT_EQ(checks_.Describe(2).toStdString(), kBeingChecked);
  ASSERT_TRUE(WaitUntil([&] { return checks_.Outstanding() == 0; }));
  EXPECT_EQ(script_->Checked(),
            (std::vector<std::string>{"/in/slow.csv", "/in/next.csv", "/in/slow.csv"}));
  EXPECT_TRUE(checks_.Describe(2).startsWith(QStringLiteral("Encoding: ASCII")));
}

// With one check held, 150000 entries are appended. Entry 150001 is the newest of them, since the
// slow entry is entry 1.
TEST_F(EntryChecksTest, AHugeAddQueuesAFewHundredChecksAndClearingDropsThem) {
  script_->SetOpen(false);
  list_.Add(QStringLiteral("/in/slow.csv"));
  ASSERT_TRUE(WaitUntil([&] { return script_->Running() == 1; }));
  list_.Append(Paths(150000));
  // The running check, the first entry's and the newest.
  EXPECT_LE(checks_.Outstanding(), EntryChecks::kMaxQueued + 1);
  EXPECT_TRUE(checks_.Describe(150001).startsWith(QString::fromLatin1(kBeingChecked)));
  // Clearing drops every queued check. Afterwards only after.csv reaches the engine, and none of
  // the 150000 do.
  list_.Clear();
  EXPECT_EQ(checks_.Outstanding(), 0);
  script_->SetOpen(true);
  list_.Add(QStringLiteral("/in/after.csv"));
  ASSERT_TRUE(WaitUntil([&] { return checks_.Outstanding() == 0; }));
  EXPECT_EQ(script_->Checked(), (std::vector<std::string>{"/in/slow.csv", "/in/after.csv"}));
}

// A file one byte over kLargeFile is not checked when added: nothing is outstanding and the engine
// has seen nothing. Asking for its description starts the check and answers "being checked" until
// the check is done.
TEST_F(EntryChecksTest, ALargeFileIsReadOnlyWhenItsTooltipAsks) {
  const testing::Fixture fixture;
  const QString big = fixture.Write(QStringLiteral("big.csv"), "a,b\n");
  QFile file(big);
  ASSERT_TRUE(file.resize(EntryChecks::kLargeFile + 1));  // sparse: no disk space taken
  list_.Add(big);
  ASSERT_TRUE(WaitUntil([&] { return checks_.Outstanding() == 0; }));
  EXPECT_TRUE(script_->Checked().empty());
  EXPECT_EQ(checks_.Describe(1).toStdString(), kBeingChecked);
  ASSERT_TRUE(WaitUntil([&] { return checks_.Outstanding() == 0; }));
  EXPECT_EQ(script_->Checked(), std::vector<std::string>{big.toStdString()});
  EXPECT_TRUE(checks_.Describe(1).startsWith(QStringLiteral("Encoding: ASCII")));
}

// Opening the gate at the end lets the held check return, so no thread is left waiting out its ten
// seconds.
TEST_F(EntryChecksTest, StopReturnsWhileACheckStillRuns) {
  script_->SetOpen(false);
  list_.Add(QStringLiteral("/in/slow.csv"));
  ASSERT_TRUE(WaitUntil([&] { return script_->Running() == 1; }));
  checks_.Stop();
  // The check is still inside the engine: Stop did not wait for it.
  EXPECT_EQ(script_->Running(), 1);
  script_->SetOpen(true);
  ASSERT_TRUE(WaitUntil([&] { return script_->Running() == 0; }));
}

// What an entry's tooltip says under its path, the lines joined as one text.
QString Details(FileListView& list, int entry) {
  // section(1) drops the first line, the path, and the remaining lines are joined with spaces.
  const QString tip = list.ToolTipAt(FormTest::EntryCentre(list, entry));
  return tip.section(QLatin1Char('\n'), 1).replace(QLatin1Char('\n'), QLatin1Char(' '));
}

// Waits until no tooltip among the three entries still says the file is being checked. The files
// hold two lines each, and the missing file's tooltip carries the error text.
TEST_F(FormTest, EachEntrysTooltipTellsWhatItsFileHolds) {
  const QString a = fixture_.Write(QStringLiteral("a.csv"), "a,b\r\n1,2\r\n");
  const QString b = fixture_.Write(QStringLiteral("b.csv"), "a,c\n3,4\n");
  const QString missing = fixture_.Path(QStringLiteral("missing.csv"));
  auto form = LoadForm();
  form->file_list().Append({a, b, missing});
  auto& list = Find<FileListView>(*form, "ListView1");
  ASSERT_TRUE(WaitUntil([&] {
    for (int entry = 1; entry <= 3; ++entry) {
      if (list.ToolTipAt(EntryCentre(list, entry)).contains(QLatin1String(kBeingChecked))) {
        return false;
      }
    }
    return true;
  }));
  EXPECT_EQ(list.ToolTipAt(EntryCentre(list, 1)).toStdString(),
            a.toStdString() +
                "\nEncoding: ASCII\nLine ends: CR LF\nLines: 2\nRecords: 2\n"
                "Fields in the first record: 2\nDelimiter: ,\n"
                "Header: the others are compared with it");
  EXPECT_EQ(Details(list, 2).toStdString(),
            "Encoding: ASCII Line ends: LF Lines: 2 Records: 2 Fields in the first record: 2 "
            "Delimiter: , Header against the first file's: differs: extra: c; missing: b");
  EXPECT_EQ(Details(list, 3).toStdString(),
            "Cannot open for reading " + missing.toStdString() + ": No such file or directory");
  // The header is compared with the entry that is first now (a drag exchanges texts).
  form->file_list().SetText(1, b);
  form->file_list().SetText(2, a);
  EXPECT_TRUE(Details(list, 2).endsWith(
      QStringLiteral("Header against the first file's: differs: extra: b; missing: c")));
  EXPECT_TRUE(Details(list, 1).endsWith(QStringLiteral("Header: the others are compared with it")));
}

TEST_F(FormTest, APipeInTheListIsNeitherOpenedNorReadByItsCheck) {
  const QString fifo = fixture_.Path(QStringLiteral("pipe.csv"));
  // mkfifo makes a named pipe at the path with owner read and write.
  ASSERT_EQ(mkfifo(fifo.toLocal8Bit().constData(), 0600), 0);
  auto form = LoadForm();
  form->file_list().Add(fifo);
  auto& list = Find<FileListView>(*form, "ListView1");
  ASSERT_TRUE(WaitUntil([&] { return Details(list, 1) != QLatin1String(kBeingChecked); }));
  EXPECT_EQ(Details(list, 1).toStdString(), kNotRegularFile);
  // No reader holds it open: its data is left for the join.
  const int writer = ::open(fifo.toLocal8Bit().constData(), O_WRONLY | O_NONBLOCK);
  EXPECT_EQ(writer, -1);
  EXPECT_EQ(errno, ENXIO);
  if (writer >= 0) ::close(writer);
}

// The engine check is replaced by the script with its gate shut. The tooltip is shown by sending a
// help event to the list's viewport, and should read the path, then the "being checked" line.
TEST_F(FormTest, AShownTooltipFillsInWhenTheCheckArrivesAndClosingDoesNotWaitForIt) {
  auto script = std::make_shared<ScriptedCheck>();
  script->SetOpen(false);
  Form1Services services = Services();
  services.check_file = script->Function(script);
  auto form = LoadForm(std::move(services));
  form->ShowCentred();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
  form->file_list().Add(QStringLiteral("/in/a.csv"));
  ASSERT_TRUE(WaitUntil([&] { return script->Running() == 1; }));
  auto& list = Find<FileListView>(*form, "ListView1");
  const QPoint point = EntryCentre(list, 1);
  QHelpEvent help(QEvent::ToolTip, point, list.viewport()->mapToGlobal(point));
  QApplication::sendEvent(list.viewport(), &help);
  EXPECT_EQ(QToolTip::text().toStdString(), std::string("/in/a.csv\n") + kBeingChecked);
  // The window answers while the check waits.
  Find<QPushButton>(*form, "PushButton3").click();
  EXPECT_EQ(dialogs_.shown.size(), 1u);
  script->SetOpen(true);
  ASSERT_TRUE(WaitUntil([&] { return QToolTip::text().contains(QStringLiteral("Encoding")); }));
  EXPECT_NE(script->Threads().at(0), QThread::currentThread());
  QToolTip::hideText();
  // A check that runs while the window closes is left to end on its own.
  script->SetOpen(false);
  form->file_list().Add(QStringLiteral("/in/b.csv"));
  ASSERT_TRUE(WaitUntil([&] { return script->Running() == 1; }));
  form->close();
  EXPECT_FALSE(form->isVisible());
  EXPECT_EQ(script->Running(), 1);
  script->SetOpen(true);
  ASSERT_TRUE(WaitUntil([&] { return script->Running() == 0; }));
}

}  // namespace
}  // namespace calvenor
