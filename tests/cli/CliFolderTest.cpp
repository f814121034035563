/*
 * Checks that the command line picks the same files as the window. Add All (RunFolderAdd with the
 * pattern *.csv) and a drop (AddDroppedPaths) are run on the same tree, and the paths they collect
 * are compared with what --list prints. The last test runs the built program on the tree and
 * checks the joined file. NullHost lets these window functions run with no reporting and no
 * cancelling.
 */
#include <gtest/gtest.h>

#include <QProcess>
#include <cstdio>

#include "cli/CliRun.h"
#include "commands/AddAllCommand.h"
#include "fs/DroppedPaths.h"
#include "support/TestSupport.h"

namespace calvenor {
namespace {

using testing::Fixture;

class NullHost : public TaskHost {
 public:
  // Errors are dropped and every checkpoint lets the walk go on.
  void ReportError(const ErrorReport&) override {}
  bool Checkpoint() override { return true; }
};

// Runs calvenor-join in-process and gives its status and standard output.
std::pair<int, std::string> RunJoin(const QStringList& args) {
  const testing::CliRun run = testing::RunTool(args);
  return {run.status, run.out};
}

// Builds the text --list is expected to print: each entry followed by an LF.
std::string Lines(const QStringList& entries) {
  std::string text;
  for (const QString& entry : entries) text += entry.toStdString() + "\n";
  return text;
}

class CliFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The tree mixes an upper-case extension, a non-CSV file, a name starting with ~, a hidden
    // file and nested folders, so each filter shows in the lists.
    for (const char* file :
         {"tree/jan.csv", "tree/Feb.CSV", "tree/notes.txt", "tree/~lock.csv", "tree/.env",
          "tree/q2/apr.csv", "tree/q2/may.csv", "tree/q2/deep/jun.csv", "tree/archive/old.txt"}) {
      // Each file holds its own relative path plus CR LF, so the joined output shows which files
      // were taken and in what order.
      fx_.Write(QString::fromUtf8(file), QByteArray(file) + "\r\n");
    }
    tree_ = fx_.Path(QStringLiteral("tree"));
    single_ = fx_.Write(QStringLiteral("single.txt"), "single\n");
    out_ = fx_.MakeFolder(QStringLiteral("out"));
  }

  Fixture fx_;
  QString tree_, single_, out_;
};

TEST_F(CliFolderTest, ListsWhatTheWindowWouldAdd) {
  NullHost host;
  QStringList add_all;
  // The bool callback is ignored; only the added paths are collected.
  RunFolderAdd(
      FolderAdd{tree_, QStringLiteral("*.csv")}, host, [](bool) {},
      [&](const QString& path) { add_all.append(path); });
  QStringList dropped;
  AddDroppedPaths({single_, tree_}, host, [&](const QString& path) { dropped.append(path); });

  struct Case {
    const char* what;
    QStringList args;
    QStringList expected;
  };
  const Case cases[] = {
      {"--ext csv lists what Add All adds",
       {QStringLiteral("--ext"), QStringLiteral("csv"), tree_},
       add_all},
      {"a folder lists what a drop adds", {single_, tree_}, dropped},
  };
  // The sizes pin both collections, so an empty or short walk cannot make the comparison pass
  // trivially.
  ASSERT_EQ(add_all.size(), 5);
  ASSERT_EQ(dropped.size(), 8);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto [status, out] = RunJoin(QStringList{QStringLiteral("--list")} + c.args);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(out, Lines(c.expected));
  }
}

TEST_F(CliFolderTest, ExtensionAppliesToFoldersOnly) {
  // single.txt is a file argument and is listed as given. Only the folder's contents are filtered
  // by --ext.
  const auto [status, out] = RunJoin(
      {QStringLiteral("--list"), QStringLiteral("--ext"), QStringLiteral("txt"), single_, tree_});
  EXPECT_EQ(status, 0);
  EXPECT_EQ(out, Lines({single_, tree_ + QStringLiteral("/notes.txt"),
                        tree_ + QStringLiteral("/archive/old.txt")}));
}

// The built program joins a folder tree end to end.
TEST_F(CliFolderTest, BuiltProgramJoinsAFolderTree) {
  QProcess process;
  // The expected bytes show Feb.CSV before jan.csv, and a folder's own files before those of its
  // subfolders: q2's apr and may come before q2/deep/jun.
  process.start(QStringLiteral(CALVENOR_BIN_DIR "/calvenor-join"),
                {QStringLiteral("--ext"), QStringLiteral("csv"), QStringLiteral("--output-folder"),
                 out_, tree_});
  ASSERT_TRUE(process.waitForFinished(30000));
  EXPECT_EQ(process.exitCode(), 0);
  EXPECT_EQ(Fixture::Read(out_ + QStringLiteral("/joined.csv")),
            QByteArray("tree/Feb.CSV\r\ntree/jan.csv\r\ntree/q2/apr.csv\r\ntree/q2/may.csv\r\n"
                       "tree/q2/deep/jun.csv\r\n"));
}

}  // namespace
}  // namespace calvenor
