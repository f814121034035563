/*
 * Checks the text and key handling the window shows its user: the details after a join, separator
 * choice from its text box, Ctrl+Q, elided paths and their tooltips, shortcut hints in button
 * tooltips, tooltip wrapping, and the program's command-line answers. Table-driven suites feed
 * DoneDetails, WrapToolTip and the built program with rows of input and the exact text expected.
 * FormTest cases store settings, load a form over them, act through its named widgets, then wait
 * until its work is no longer pending before reading what the fixture's dialog, shell and settings
 * fakes recorded.
 */
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>

#include "app/FileListView.h"
#include "app/FormFixture.h"
#include "app/ToolTips.h"
#include "join/JoinCommand.h"

namespace calvenor {
namespace {

using testing::Fixture;
using testing::FormTest;
using testing::WaitUntil;

// One row of DoneDetailsTest: the summary handed to DoneDetails and the exact text it must return;
// name becomes the test's suffix through the instantiation's name generator.
struct DetailsCase {
  const char* name;
  JoinSummary summary;
  const char* details;
};

class DoneDetailsTest : public ::testing::TestWithParam<DetailsCase> {};

TEST_P(DoneDetailsTest, NameTheOutputAndAFewUnreadInputsThenCountTheRest) {
  EXPECT_EQ(DoneDetails(GetParam().summary).toStdString(), GetParam().details);
}

// Rows trace the rule: one unread input takes the singular wording, several take the plural, and
// past three only the first three names are listed, so five unread give three names and "and 2
// more". Unread inputs show only their file name, while the output keeps its whole path.
const DetailsCase kDetailsCases[] = {
    {"AllRead", {QStringLiteral("/out/joined.csv"), {}}, "Saved to /out/joined.csv"},
    {"OneUnread",
     {QStringLiteral("/out/joined.csv"), {QStringLiteral("/in/b.csv")}},
     "Saved to /out/joined.csv\n\nNot read, or not to its end (see the error message): b.csv"},
    {"ThreeUnread",
     {QStringLiteral("/o/j.csv"), {"/in/a.csv", "/in/b.csv", "/in/c.csv"}},
     "Saved to /o/j.csv\n\nNot read, or not to their end (see the error messages): a.csv, b.csv, "
     "c.csv"},
    {"FiveUnread",
     {QStringLiteral("/o/j.csv"), {"/a.csv", "/b.csv", "/c.csv", "/d.csv", "/e.csv"}},
     "Saved to /o/j.csv\n\nNot read, or not to their end (see the error messages): a.csv, b.csv, "
     "c.csv and 2 more"},
};

INSTANTIATE_TEST_SUITE_P(Summaries, DoneDetailsTest, ::testing::ValuesIn(kDetailsCases),
                         [](const auto& row) { return std::string(row.param.name); });

// Runs a real join of one readable and one missing input into a stored output folder; the folder
// button is set to be pressed so the folder handed to the shell can be checked.
TEST_F(FormTest, DoneSaysWhereTheOutputWentAndWhatWasSkippedAndOpensItsFolder) {
  const QString a = fixture_.Write(QStringLiteral("in/a.csv"), "1\r\n");
  const QString out = fixture_.MakeFolder(QStringLiteral("out")) + QLatin1Char('/');
  Store({{"Text2", out.toStdString()}});
  auto form = LoadForm();
  form->file_list().Add(a);
  form->file_list().Add(fixture_.Path(QStringLiteral("in/missing.csv")));
  dialogs_.press_folder_button = true;
  Find<QPushButton>(*form, "PushButton2").click();
  // Two dialogs must appear, the last being Done, and WorkPending must be false before anything
  // recorded is read.
  ASSERT_TRUE(WaitUntil([&] { return dialogs_.shown.size() >= 2 && !form->WorkPending(); }));
  EXPECT_EQ(dialogs_.shown.back(), "Message: Done.");
  ASSERT_EQ(dialogs_.details_shown.size(), 1u);
  EXPECT_EQ(dialogs_.details_shown[0],
            "Saved to " + out.toStdString() +
                "joined.csv\n\nNot read, or not to its end (see the error message): missing.csv");
  EXPECT_EQ(dialogs_.buttons_shown, std::vector<std::string>{"Show in Folder"});
  // The shell is given the folder itself as a file URL, without the trailing slash that out
  // carries.
  EXPECT_EQ(
      shell_.opened,
      std::vector<std::string>{
          QUrl::fromLocalFile(fixture_.Path(QStringLiteral("out"))).toString().toStdString()});
}

// Typing ";" into Text1 moves the choice from the stored Option3 to Option5 and stores both at
// once; the join then puts ";" between the two one-line inputs, giving "1;2".
TEST_F(FormTest, ASeparatorTypedIntoItsBoxIsChosenStoredAndJoinedWith) {
  const QString a = fixture_.Write(QStringLiteral("in/a.csv"), "1\r\n");
  const QString b = fixture_.Write(QStringLiteral("in/b.csv"), "2\r\n");
  const QString out = fixture_.MakeFolder(QStringLiteral("out")) + QLatin1Char('/');
  Store({{"Text2", out.toStdString()}, {"Option2", "True"}});
  auto form = LoadForm();
  ASSERT_TRUE(Find<QRadioButton>(*form, "Option3").isChecked());
  QTest::keyClicks(&Find<QLineEdit>(*form, "Text1"), QStringLiteral(";"));
  EXPECT_TRUE(Find<QRadioButton>(*form, "Option5").isChecked());
  EXPECT_EQ(Stored("Option3"), "False");
  EXPECT_EQ(Stored("Option5"), "True");
  form->file_list().Add(a);
  form->file_list().Add(b);
  Find<QPushButton>(*form, "PushButton2").click();
  ASSERT_TRUE(WaitUntil([&] { return !dialogs_.shown.empty() && !form->WorkPending(); }));
  EXPECT_EQ(Fixture::Read(out + QStringLiteral("joined.csv")).toStdString(), "1;2\r\n");
  // Text set by the program (the restored setting) chooses nothing.
  auto again = LoadForm();
  EXPECT_TRUE(Find<QRadioButton>(*again, "Option5").isChecked());
  Find<QRadioButton>(*again, "Option4").click();
  // Form_Load restores Text1 from the settings; if that counted as typing, it would pick Option5
  // again over the click on Option4.
  again->Form_Load();
  EXPECT_TRUE(Find<QRadioButton>(*again, "Option4").isChecked());
}

// Ctrl+Q must emit Closed once, hide the window and store its position, seen as Left no longer
// reading "<absent>".
TEST_F(FormTest, CtrlQClosesTheWindowAsItsCloseButtonDoes) {
  auto form = LoadForm();
  // The window is shown and made active first, because the key press is sent to it and must reach
  // its shortcut.
  form->ShowCentred();
  form->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
  QSignalSpy closed(form.get(), &Form1::Closed);
  QTest::keyClick(form.get(), Qt::Key_Q, Qt::ControlModifier);
  EXPECT_EQ(closed.count(), 1);
  EXPECT_FALSE(form->isVisible());
  EXPECT_NE(Stored("Left"), "<absent>");
}

// The path is well over a hundred characters, so it cannot fit the column; middle elision keeps
// its file name in view while the tooltip keeps the whole path.
TEST_F(FormTest, LongPathsLoseTheirMiddleAndShowWholeInTheirTooltip) {
  auto form = LoadForm();
  const QString path = QStringLiteral("/home/user/") + QString(120, QLatin1Char('x')) +
                       QStringLiteral("/report-2024.csv");
  form->file_list().Add(path);
  auto& list = Find<FileListView>(*form, "ListView1");
  EXPECT_EQ(list.textElideMode(), Qt::ElideMiddle);
  // As drawn in the column, the name stays.
  const QString drawn = list.fontMetrics().elidedText(path, Qt::ElideMiddle, list.columnWidth(0));
  EXPECT_TRUE(drawn.endsWith(QStringLiteral("report-2024.csv"))) << drawn.toStdString();
  // Its first line; what the file's check found follows (see EntryChecksTest).
  EXPECT_EQ(list.ToolTipAt(EntryCentre(list, 1)).section(QLatin1Char('\n'), 0, 0), path);
  // Below the entries the list's hint shows, wrapped.
  const QString hint = list.ToolTipAt(QPoint(5, list.viewport()->height() - 5));
  EXPECT_EQ(hint, WrapToolTip(list.toolTip()));
  EXPECT_TRUE(list.toolTip().startsWith(QStringLiteral("Drag and drop files here.")));
}

struct KeyTipCase {
  const char* button;
  const char* keys;
};

// Each listed button must end its tooltip with its key in brackets; PushButton6 is only checked to
// contain Ctrl+Z somewhere.
TEST_F(FormTest, EveryButtonWithAShortcutNamesItInItsTooltip) {
  auto form = LoadForm();
  const KeyTipCase cases[] = {{"PushButton3", "(F1)"},           {"PushButton1", "(Ctrl+O)"},
                              {"PushButton4", "(Ctrl+Shift+O)"}, {"PushButton2", "(Ctrl+Return)"},
                              {"PushButton5", "(Ctrl+Up)"},      {"PushButton8", "(Ctrl+Down)"}};
  for (const KeyTipCase& c : cases) {
    SCOPED_TRACE(c.button);
    EXPECT_TRUE(Find<QPushButton>(*form, c.button).toolTip().endsWith(QString::fromLatin1(c.keys)));
  }
  EXPECT_TRUE(Find<QPushButton>(*form, "PushButton6").toolTip().contains(QStringLiteral("Ctrl+Z")));
}

struct WrapCase {
  const char* name;
  const char* text;
  int length;
  const char* wrapped;
};

class WrapToolTipTest : public ::testing::TestWithParam<WrapCase> {};

TEST_P(WrapToolTipTest, BreaksAtSpacesWithinTheLineLength) {
  const WrapCase& c = GetParam();
  EXPECT_EQ(WrapToolTip(QString::fromLatin1(c.text), c.length).toStdString(), c.wrapped);
}

// Words join while a line stays within the length: "abc def" is exactly 7 and fits; at 9, "one
// two" is 7 and adding " three" would make 13, so it breaks. A word longer than the length keeps a
// line of its own uncut, and existing breaks stay, each line wrapping on its own.
const WrapCase kWrapCases[] = {
    {"Short", "Add files.", 20, "Add files."},
    {"TwoLines", "one two three four", 9, "one two\nthree\nfour"},
    {"ExactlyTheLength", "abc def", 7, "abc def"},
    {"LongWordKeepsItsLine", "a verylongword b", 5, "a\nverylongword\nb"},
    {"BreaksStay", "first\nsecond line here", 11, "first\nsecond line\nhere"},
};

INSTANTIATE_TEST_SUITE_P(Texts, WrapToolTipTest, ::testing::ValuesIn(kWrapCases),
                         [](const auto& row) { return std::string(row.param.name); });

// The installed program answers these without a display: none is set here, and no platform.
struct ArgumentsCase {
  const char* name;
  QStringList arguments;
  int exit_code;
  const char* out;
  const char* err;
};

class ArgumentsWithoutDisplayTest : public ::testing::TestWithParam<ArgumentsCase> {};

// Starts the built program with every display and platform variable removed, so it must answer
// without a window system; the 10 second limit turns a hang into a failure.
TEST_P(ArgumentsWithoutDisplayTest, AnswerBeforeTheWindowSystemStarts) {
  const ArgumentsCase& c = GetParam();
  QProcess program;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
    environment.remove(QString::fromLatin1(name));
  }
  program.setProcessEnvironment(environment);
  program.start(QStringLiteral(CALVENOR_BIN_DIR "/calvenor"), c.arguments);
  ASSERT_TRUE(program.waitForFinished(10000));
  EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(program.exitCode(), c.exit_code);
  const std::string out = program.readAllStandardOutput().toStdString();
  const std::string err = program.readAllStandardError().toStdString();
  // Only the start of stdout is compared, so help or version text may go on past the expected
  // line; stderr must match exactly.
  EXPECT_EQ(out.substr(0, std::string(c.out).size()), c.out);
  EXPECT_EQ(err, c.err);
}

// Unknown options exit with 2 and print the usage on stderr; the last row shows Qt's own -style
// with its value and a path are passed over, and the first unrecognised option after them is
// named.
const ArgumentsCase kArgumentsCases[] = {
    {"Help", {"--help"}, 0, "Usage: calvenor [--help] [--version] [PATH...]\n", ""},
    {"Version", {"--version"}, 0, "calvenor " CALVENOR_VERSION "\n", ""},
    {"UnknownOption",
     {"--bogus"},
     2,
     "",
     "calvenor: unknown option: --bogus\nUsage: calvenor [--help] [--version] [PATH...]\n"},
    {"UnknownOptionAfterQtsOwn",
     {"-style", "Fusion", "a.csv", "-x"},
     2,
     "",
     "calvenor: unknown option: -x\nUsage: calvenor [--help] [--version] [PATH...]\n"},
};

INSTANTIATE_TEST_SUITE_P(Arguments, ArgumentsWithoutDisplayTest,
                         ::testing::ValuesIn(kArgumentsCases),
                         [](const auto& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace calvenor
