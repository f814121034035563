/*
 * Tests the path text helpers CleanPath, FileNameOfPath and WithoutTrailingSeparators, and the
 * disk checks FolderExists and SameFile against fixture files and a link to a folder.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "fs/Paths.h"
#include "support/TestSupport.h"

namespace calvenor {
namespace {

TEST(CleanPath, RemovesDoubledSeparatorsInOnePassInBothDialects) {
  struct Case {
    const char* in;
    const char* posix;
    const char* windows;
  };
  // Each row gives the input, the POSIX result and the Windows result. POSIX reduces runs of / and
  // leaves backslashes alone, while Windows reduces runs of backslashes and leaves /. Runs are
  // reduced in a single pass, so a///b gives a//b rather than a/b.
  const Case cases[] = {
      {"", "", ""},
      {"C:\\\\Data\\a.csv", "C:\\\\Data\\a.csv", "C:\\Data\\a.csv"},
      {"\\\\server\\share\\\\a.csv", "\\\\server\\share\\\\a.csv", "\\\\server\\share\\a.csv"},
      {"\\a", "\\a", "\\\\a"},
      {"\\", "\\", "\\\\"},
      {"a\\\\\\b", "a\\\\\\b", "a\\\\b"},
      {"a\\\\\\\\b", "a\\\\\\\\b", "a\\\\b"},
      {"/home//me/a.csv", "/home/me/a.csv", "/home//me/a.csv"},
      {"//srv/x", "/srv/x", "//srv/x"},
      {"///", "/", "///"},
      {"a///b", "a//b", "a///b"},
      {"a////b", "a//b", "a////b"},
      {"out/", "out/", "out/"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(CleanPath(QString::fromLatin1(c.in), kPosixPaths), QString::fromLatin1(c.posix));
    EXPECT_EQ(CleanPath(QString::fromLatin1(c.in), kWindowsPaths), QString::fromLatin1(c.windows));
  }
}

TEST(FileNameOfPath, TakesTheTextAfterTheLastSeparator) {
  EXPECT_EQ(FileNameOfPath(QStringLiteral("/a/b/sales.csv")), QStringLiteral("sales.csv"));
  EXPECT_EQ(FileNameOfPath(QStringLiteral("sales.csv")), QStringLiteral("sales.csv"));
  // A trailing separator leaves an empty name.
  EXPECT_EQ(FileNameOfPath(QStringLiteral("/a/")), QString());
  // With kWindowsPaths the backslash is the separator.
  EXPECT_EQ(FileNameOfPath(QStringLiteral("C:\\x\\y.csv"), kWindowsPaths), QStringLiteral("y.csv"));
}

TEST(WithoutTrailingSeparators, StripsEveryTrailingSeparatorButKeepsTheRoot) {
  EXPECT_EQ(WithoutTrailingSeparators(QStringLiteral("/a/b//")), QStringLiteral("/a/b"));
  EXPECT_EQ(WithoutTrailingSeparators(QStringLiteral("a")), QStringLiteral("a"));
  // A path made only of separators keeps one of them, the root.
  EXPECT_EQ(WithoutTrailingSeparators(QStringLiteral("///")), QStringLiteral("/"));
  EXPECT_EQ(WithoutTrailingSeparators(QString()), QString());
}

TEST(FolderExists, AnswersForFoldersOnly) {
  testing::Fixture fixture;
  const QString file = fixture.Write(QStringLiteral("f.csv"), "x");
  EXPECT_TRUE(FolderExists(QStringLiteral("/")));
  EXPECT_TRUE(FolderExists(fixture.Path()));
  // Doubled trailing separators still name the folder.
  EXPECT_TRUE(FolderExists(fixture.Path() + QStringLiteral("//")));
  EXPECT_FALSE(FolderExists(file));
  EXPECT_FALSE(FolderExists(fixture.Path(QStringLiteral("missing"))));
  EXPECT_FALSE(FolderExists(QString()));
}

TEST(SameFile, SeesThroughSpellingsAndLinks) {
  testing::Fixture fixture;
  const QString file = fixture.Write(QStringLiteral("d/joined.csv"), "x");
  QFile::link(fixture.Path(QStringLiteral("d")), fixture.Path(QStringLiteral("link")));
  EXPECT_TRUE(SameFile(file, fixture.Path(QStringLiteral("d//joined.csv"))));
  EXPECT_TRUE(SameFile(file, fixture.Path(QStringLiteral("link/joined.csv"))));
  // new.csv is never written, yet the spelling through the link and the . segment still counts as
  // the same file.
  EXPECT_TRUE(SameFile(fixture.Path(QStringLiteral("d/new.csv")),
                       fixture.Path(QStringLiteral("link/./new.csv"))));
  EXPECT_FALSE(SameFile(file, fixture.Path(QStringLiteral("d/other.csv"))));
}

}  // namespace
}  // namespace calvenor
