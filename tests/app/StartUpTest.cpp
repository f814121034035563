/*
 * Tests the window's start-up path. Command-line arguments are parsed into an action with paths or
 * an error message. Help, version and errors are answered without a window, each with its exit
 * code. At first start the window offers the Desktop folder if it exists and the home folder
 * otherwise. Start paths are added to the file list in the order given. The parsing and folder
 * rules run as parameter tables; the form tests load the window through FormTest, whose services
 * can be replaced before LoadForm.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QLineEdit>
#include <string>
#include <vector>

#include "app/DesktopFolder.h"
#include "app/FormFixture.h"
#include "app/WindowArguments.h"
#include "support/TestSupport.h"

namespace calvenor {
namespace {

using testing::Fixture;
using testing::FormTest;
using testing::WaitUntil;

using Action = WindowArguments::Action;

// One command line: its arguments, whether unknown options are errors, and the expected action,
// paths and error text.
struct ArgumentsCase {
  const char* name;
  QStringList arguments;
  bool strict;
  Action action;
  QStringList paths;
  QString error;
};

class WindowArgumentsTest : public ::testing::TestWithParam<ArgumentsCase> {};

// All three fields are compared, so the table also fixes that help, version and error carry no
// paths even when paths were given.
TEST_P(WindowArgumentsTest, ReadsPathsAndOptions) {
  const ArgumentsCase& row = GetParam();
  const WindowArguments parsed = ParseWindowArguments(row.arguments, row.strict);
  EXPECT_EQ(parsed.action, row.action);
  EXPECT_EQ(parsed.paths, row.paths);
  EXPECT_EQ(parsed.error, row.error);
}

// Help or version anywhere wins, even after an unknown option. In strict mode the first unknown
// option is named, so "--vertical" and not "-x". Qt's own options are passed over with their
// values: "-style fusion" and "--stylesheet s.qss" drop both words, "--platform=offscreen" and
// "-reverse" drop one. A trailing "-style" with no value is dropped too. "--" makes every later
// word a path, a lone "-" is a path, and paths keep their order and duplicates.
const ArgumentsCase kArgumentsCases[] = {
    {"Nothing", {}, true, Action::kRun, {}, {}},
    {"PathsInOrder",
     {"b.csv", "a.csv", "folder/", "b.csv"},
     true,
     Action::kRun,
     {"b.csv", "a.csv", "folder/", "b.csv"},
     {}},
    {"Help", {"a.csv", "--help"}, true, Action::kHelp, {}, {}},
    {"ShortHelp", {"-h"}, true, Action::kHelp, {}, {}},
    {"Version", {"--version", "a.csv"}, true, Action::kVersion, {}, {}},
    {"UnknownOption",
     {"a.csv", "--vertical", "-x"},
     true,
     Action::kError,
     {},
     "unknown option: --vertical"},
    {"HelpAfterAnUnknownOption", {"-x", "--help"}, true, Action::kHelp, {}, {}},
    {"QtOptionsPassedOverWithTheirValues",
     {"-style", "fusion", "a.csv", "--platform=offscreen", "-reverse", "--stylesheet", "s.qss"},
     true,
     Action::kRun,
     {"a.csv"},
     {}},
    {"QtOptionAtTheEndWithoutItsValue", {"a.csv", "-style"}, true, Action::kRun, {"a.csv"}, {}},
    {"OptionOfOurOwnWithAValueIsUnknown",
     {"--bogus=1"},
     true,
     Action::kError,
     {},
     "unknown option: --bogus=1"},
    {"UnknownOptionPassedOverWhenNotStrict", {"-x", "a.csv"}, false, Action::kRun, {"a.csv"}, {}},
    {"DashesEndTheOptions", {"--", "--help", "-x"}, true, Action::kRun, {"--help", "-x"}, {}},
    {"LoneDashIsAPath", {"-"}, true, Action::kRun, {"-"}, {}},
};

INSTANTIATE_TEST_SUITE_P(Arguments, WindowArgumentsTest, ::testing::ValuesIn(kArgumentsCases),
                         [](const auto& row) { return std::string(row.param.name); });

// Both answers write to the same two files, so each file's content shows everything the two calls
// printed.
TEST(WindowArguments, ErrorPrintsTheUsageLineAndNoHelpOnOut) {
  const Fixture fixture;
  const QString out_path = fixture.Path(QStringLiteral("out")),
                err_path = fixture.Path(QStringLiteral("err"));
  std::FILE* out = std::fopen(out_path.toLocal8Bit().constData(), "w");
  std::FILE* err = std::fopen(err_path.toLocal8Bit().constData(), "w");
  ASSERT_TRUE(out && err);
  // An error gives exit code 2 and prints the message and the usage line on err.
  EXPECT_EQ(AnswerWithoutWindow(ParseWindowArguments({QStringLiteral("--bogus")}), out, err), 2);
  // Version gives 0 and prints only the name and version line on out.
  EXPECT_EQ(AnswerWithoutWindow(ParseWindowArguments({QStringLiteral("--version")}), out, err), 0);
  // A run action gets no exit code.
  EXPECT_EQ(AnswerWithoutWindow(ParseWindowArguments({QStringLiteral("a.csv")}), out, err),
            std::nullopt);
  // The files are closed before they are read back, so all buffered output is on disk.
  std::fclose(out);
  std::fclose(err);
  EXPECT_EQ(Fixture::Read(out_path).toStdString(), "calvenor " CALVENOR_VERSION "\n");
  EXPECT_EQ(Fixture::Read(err_path).toStdString(),
            "calvenor: unknown option: --bogus\nUsage: calvenor [--help] [--version] [PATH...]\n");
}

// One desktop and home pair given to DesktopFolderOf, with the folder it should answer, all
// relative to the fixture.
struct DesktopCase {
  const char* name;
  const char* desktop;  // relative to the fixture; "" for none
  const char* home;
  const char* expected;
};

class DesktopFolderTest : public ::testing::TestWithParam<DesktopCase> {};

TEST_P(DesktopFolderTest, IsTheDesktopWhenItExistsAndTheHomeFolderOtherwise) {
  const Fixture fixture;
  // A real Desktop folder and a file named Desktop.txt let the cases name an existing folder, a
  // missing one and a file.
  fixture.MakeFolder(QStringLiteral("home/Desktop"));
  fixture.Write(QStringLiteral("home/Desktop.txt"), "not a folder");
  // An empty relative path gives an empty QString, which stands for no desktop named.
  const auto path = [&](const char* relative) {
    return *relative ? fixture.Path(QString::fromLatin1(relative)) : QString();
  };
  EXPECT_EQ(DesktopFolderOf(path(GetParam().desktop), path(GetParam().home)),
            path(GetParam().expected) + QLatin1Char('/'));
}

// A desktop that is missing or is a file falls back to the home folder, and every answer ends with
// '/'.
const DesktopCase kDesktopCases[] = {
    {"DesktopExists", "home/Desktop", "home", "home/Desktop"},
    {"DesktopMissing", "home/Bureau", "home", "home"},
    {"DesktopIsAFile", "home/Desktop.txt", "home", "home"},
    {"NoDesktopNamed", "", "home", "home"},
};

INSTANTIATE_TEST_SUITE_P(Folders, DesktopFolderTest, ::testing::ValuesIn(kDesktopCases),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(DesktopFolderOf, RootHomeKeepsOneSeparator) {
  // With "/" as home the trailing separator is not doubled: the answer is "/" and not "//".
  EXPECT_EQ(DesktopFolderOf(QString(), QStringLiteral("/")), QStringLiteral("/"));
}

// The platform's answer for an account whose home folder has no Desktop folder.
TEST_F(FormTest, FirstStartWithoutDesktopFolderOffersTheHomeFolder) {
  const QString home = fixture_.MakeFolder(QStringLiteral("home"));
  // HOME is swapped only while the form loads and is put back after, so the real DesktopFolder
  // service sees the fixture's home folder, which has no Desktop.
  const QByteArray old_home = qgetenv("HOME");
  qputenv("HOME", home.toLocal8Bit());
  Form1Services services = Services();
  services.desktop_folder = DesktopFolder;
  auto form = LoadForm(std::move(services));
  qputenv("HOME", old_home);
  EXPECT_EQ(Find<QLineEdit>(*form, "Text2").text(), home + QLatin1Char('/'));
  // The offered folder is also written to the settings store as Text2, with no dialog shown.
  EXPECT_EQ(Stored("Text2"), (home + QLatin1Char('/')).toStdString());
  EXPECT_EQ(dialogs_.shown, std::vector<std::string>{});
}

TEST_F(FormTest, StartPathsAreAddedInOrderAsADropAddsThem) {
  const QString work = fixture_.MakeFolder(QStringLiteral("work"));
  fixture_.Write(QStringLiteral("work/a.csv"), "a\r\n");
  fixture_.Write(QStringLiteral("work/folder/b.csv"), "b\r\n");
  fixture_.Write(QStringLiteral("work/folder/c.txt"), "c\r\n");
  fixture_.Write(QStringLiteral("work/folder/sub/d.csv"), "d\r\n");
  const QString old_current = QDir::currentPath();
  // Relative start paths resolve against the current folder, so it is set to work while they are
  // added and put back after.
  ASSERT_TRUE(QDir::setCurrent(work));
  auto form = LoadForm();
  form->AddStartPaths({QStringLiteral("a.csv"), QStringLiteral("folder/"),
                       work + QStringLiteral("/missing.csv"), QStringLiteral("./a.csv")});
  QDir::setCurrent(old_current);
  // Adding runs as pending work, so the test waits until the form has none before reading the
  // list.
  ASSERT_TRUE(WaitUntil([&] { return !form->WorkPending(); }));
  const std::string w = work.toStdString();
  // The folder is replaced by every file below it, including c.txt and sub/d.csv. The missing file
  // is still listed, and "./a.csv" is added again as a second a.csv entry.
  EXPECT_EQ(Entries(*form),
            (std::vector<std::string>{w + "/a.csv", w + "/folder/b.csv", w + "/folder/c.txt",
                                      w + "/folder/sub/d.csv", w + "/missing.csv", w + "/a.csv"}));
}

}  // namespace
}  // namespace calvenor
