#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>

#include "fs/FileHelpers.h"
#include "support/TestSupport.h"

namespace calvenor {
namespace {

TEST(PathAndFileExists, AnswerForEveryKindOfPath) {
  const testing::Fixture fx;
  fx.Write(QStringLiteral("data.csv"), "a,b\r\n");
  fx.Write(QStringLiteral(".hidden.csv"), "x");
  const QString read_only = fx.Write(QStringLiteral("readonly.csv"), "x");
  ::chmod(QFile::encodeName(read_only).constData(), 0444);
  const QString unreadable = fx.Write(QStringLiteral("unreadable.csv"), "x");
  ::chmod(QFile::encodeName(unreadable).constData(), 0);
  fx.MakeFolder(QStringLiteral("folder"));
  QFile::link(fx.Path(QStringLiteral("data.csv")), fx.Path(QStringLiteral("link.csv")));
  QFile::link(fx.Path(QStringLiteral("gone.csv")), fx.Path(QStringLiteral("dangling.csv")));
  ASSERT_EQ(::mkfifo(QFile::encodeName(fx.Path(QStringLiteral("pipe"))).constData(), 0644), 0);

  struct Case {
    const char* what;
    QString path;
    bool path_exists;
    bool file_exists;
  };
  const Case cases[] = {
      {"file", fx.Path(QStringLiteral("data.csv")), true, true},
      {"hidden file", fx.Path(QStringLiteral(".hidden.csv")), true, true},
      {"read-only file", read_only, true, true},
      {"file without permissions (no access needed)", unreadable, true, true},
      {"doubled separator", fx.Path() + QStringLiteral("//data.csv"), true, true},
      {"link to a file", fx.Path(QStringLiteral("link.csv")), true, true},
      {"folder", fx.Path(QStringLiteral("folder")), true, false},
      {"missing file", fx.Path(QStringLiteral("missing.csv")), false, false},
      {"dangling link", fx.Path(QStringLiteral("dangling.csv")), false, false},
      {"named pipe is not a file to join", fx.Path(QStringLiteral("pipe")), true, false},
      {"empty path", QString(), false, false},
      {"file used as a folder", fx.Path(QStringLiteral("data.csv/x")), false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(PathExists(c.path), c.path_exists);
    EXPECT_EQ(FileExists(c.path), c.file_exists);
  }
}

TEST(ListFiles, ListsMatchingFilesInNaturalOrder) {
  const testing::Fixture fx;
  const QString dir = fx.MakeFolder(QStringLiteral("d"));
  for (const char* name : {"part10.csv", "part2.csv", "Part1.CSV", ".hidden.csv", "notes.txt",
                           "README", "~lock.csv"}) {
    fx.Write(QStringLiteral("d/") + QString::fromUtf8(name), "x");
  }
  fx.MakeFolder(QStringLiteral("d/sub.csv"));
  QFile::link(fx.Path(QStringLiteral("d/notes.txt")), fx.Path(QStringLiteral("d/link.csv")));
  QFile::link(fx.Path(QStringLiteral("d/none")), fx.Path(QStringLiteral("d/dangling.csv")));
  QFile::link(fx.Path(QStringLiteral("d/sub.csv")), fx.Path(QStringLiteral("d/folderlink.csv")));
  const QString empty = fx.MakeFolder(QStringLiteral("empty"));

  struct Case {
    const char* what;
    QString folder;
    const char* pattern;
    QStringList expected;
  };
  const QStringList all_csv = {QStringLiteral(".hidden.csv"), QStringLiteral("link.csv"),
                               QStringLiteral("Part1.CSV"),   QStringLiteral("part2.csv"),
                               QStringLiteral("part10.csv"),  QStringLiteral("~lock.csv")};
  const Case cases[] = {
      {"extension in any case, hidden included, folders and dangling links never", dir, "*.csv",
       all_csv},
      {"same with a trailing separator", dir + QLatin1Char('/'), "*.csv", all_csv},
      {"every file",
       dir,
       "*.*",
       {QStringLiteral(".hidden.csv"), QStringLiteral("link.csv"), QStringLiteral("notes.txt"),
        QStringLiteral("Part1.CSV"), QStringLiteral("part2.csv"), QStringLiteral("part10.csv"),
        QStringLiteral("README"), QStringLiteral("~lock.csv")}},
      {"no match", dir, "*.xlsx", {}},
      {"empty folder", empty, "*.*", {}},
      {"missing folder", fx.Path(QStringLiteral("missing")), "*.*", {}},
      {"a file is no folder", fx.Path(QStringLiteral("d/notes.txt")), "*.*", {}},
      {"empty folder text", QString(), "*.*", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ListFiles(c.folder, QString::fromUtf8(c.pattern)), c.expected);
  }
}

TEST(ListFileEntries, TellsWhichFilesAreExactlyHiddenAndArchive) {
  const testing::Fixture fx;
  const QString dir = fx.MakeFolder(QStringLiteral("d"));
  fx.Write(QStringLiteral("d/a.csv"), "x");
  fx.Write(QStringLiteral("d/.b.csv"), "x");
  ::chmod(QFile::encodeName(fx.Write(QStringLiteral("d/.c.csv"), "x")).constData(), 0444);
  ::chmod(QFile::encodeName(fx.Write(QStringLiteral("d/e.csv"), "x")).constData(), 0444);
  QFile::link(fx.Path(QStringLiteral("d/a.csv")), fx.Path(QStringLiteral("d/.d.csv")));
  std::vector<std::pair<QString, bool>> listed;
  for (const FileEntry& entry : ListFileEntries(dir, QStringLiteral("*.csv"))) {
    listed.emplace_back(entry.name, entry.hidden_archive_only);
  }
  // Attribute values 34, 35 (read-only), 1058 (a link), 32 and 33.
  EXPECT_EQ(listed, (std::vector<std::pair<QString, bool>>{{QStringLiteral(".b.csv"), true},
                                                           {QStringLiteral(".c.csv"), false},
                                                           {QStringLiteral(".d.csv"), false},
                                                           {QStringLiteral("a.csv"), false},
                                                           {QStringLiteral("e.csv"), false}}));
}

}  // namespace
}  // namespace calvenor
