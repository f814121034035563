/*
 * Tests the platform rules that the file helpers share. These are natural ordering of names,
 * case-insensitive wildcard matching, which characters or byte sequences make a name unsupported,
 * the attribute values derived from files, folders and links, and recognising the root folder.
 * Most tests are tables run under SCOPED_TRACE. The attribute test builds a fixture with
 * dot-files, read-only files and links.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <algorithm>

#include "fs/Attributes.h"
#include "fs/FileNames.h"
#include "fs/FolderWalk.h"
#include "fs/NaturalOrder.h"
#include "fs/Wildcard.h"
#include "support/TestSupport.h"

namespace calvenor {
namespace {

// Reduces a comparison to -1, 0 or 1, so only the sign of NaturalCompare's result is tested.
int Sign(int value) { return (value > 0) - (value < 0); }

TEST(NaturalOrder, ComparesPairs) {
  struct Case {
    const char* what;
    const char* a;
    const char* b;
    int expected;
  };
  // In file007 against file7 both digit runs are 7, and the tie is settled by bytes, where '0'
  // comes before '7'. In x123…234 against x99 the 24-digit run must win even though it cannot fit
  // in 64 bits.
  const Case cases[] = {
      {"digit runs compare as numbers", "part2.csv", "part10.csv", -1},
      {"letter case is ignored", "apple.csv", "Banana.csv", -1},
      {"letter case is ignored the other way", "Apple.csv", "banana.csv", -1},
      {"same value ties are broken by leading zeros' bytes", "file007.csv", "file7.csv", -1},
      {"case-only difference is ordered by exact bytes", "Data.csv", "data.csv", -1},
      {"prefix sorts first", "report", "report-final", -1},
      {"long numbers beyond 64 bits", "x123456789012345678901234", "x99", 1},
      {"digits before letters", "2024", "abc", -1},
      {"equal texts", "same.csv", "same.csv", 0},
      {"non-Latin letters ignore case", "ÄPFEL.csv", "äpfel.csv", -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Sign(NaturalCompare(QString::fromUtf8(c.a), QString::fromUtf8(c.b))), c.expected);
    // Every pair is also checked reversed, so the comparison has to be antisymmetric.
    EXPECT_EQ(Sign(NaturalCompare(QString::fromUtf8(c.b), QString::fromUtf8(c.a))), -c.expected);
  }
}

TEST(NaturalOrder, SortsAListAsAFileManagerShowsIt) {
  QStringList names = {QStringLiteral("part10.csv"), QStringLiteral("Part1.csv"),
                       QStringLiteral("part2.csv"),  QStringLiteral("part1.csv"),
                       QStringLiteral("a.csv"),      QStringLiteral("part02.csv")};
  std::sort(names.begin(), names.end(), NaturalLess);
  // Part1 comes before part1 because a case-only tie goes by bytes, and part02 comes before part2
  // because of the leading-zero tie.
  EXPECT_EQ(names, (QStringList{QStringLiteral("a.csv"), QStringLiteral("Part1.csv"),
                                QStringLiteral("part1.csv"), QStringLiteral("part02.csv"),
                                QStringLiteral("part2.csv"), QStringLiteral("part10.csv")}));
}

TEST(Wildcard, MatchesNamesIgnoringCase) {
  struct Case {
    const char* what;
    const char* pattern;
    const char* name;
    bool expected;
  };
  // In *a*b*.csv against xxaxxbxx.csv, each star takes an xx. In *a*b.csv against xxbxxa.csv no b
  // follows the a, so the match fails.
  const Case cases[] = {
      {"extension in another case", "*.csv", "DATA.CSV", true},
      {"mixed-case pattern", "*.Csv", "data.cSV", true},
      {"other extension", "*.csv", "data.txt", false},
      {"extension only as a prefix", "*.csv", "data.csv.bak", false},
      {"star-dot-star matches a name without dot", "*.*", "README", true},
      {"star-dot-star matches a dot-file", "*.*", ".hidden", true},
      {"star alone matches everything", "*", "anything.at.all", true},
      {"star-dot needs a dot", "*.", "README", false},
      {"question mark is one character", "data?.csv", "data1.csv", true},
      {"question mark is not zero characters", "data?.csv", "data.csv", false},
      {"star backtracks", "*a*b*.csv", "xxaxxbxx.csv", true},
      {"star backtracks and fails", "*a*b.csv", "xxbxxa.csv", false},
      {"non-Latin case folding", "*.ÄÖ", "x.äö", true},
      {"pattern with a separator matches no name", "*../etc", "passwd", false},
      {"the pattern's star stays a wildcard against a star in the name", "*?", "*a*", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(WildcardMatch(QString::fromUtf8(c.name), QString::fromUtf8(c.pattern)), c.expected);
  }
}

TEST(HasUnsupportedChars, ClassesCharactersByCodePoint) {
  struct Case {
    const char* what;
    QString name;
    bool expected;
  };
  // The rows bracket the refused ranges: 31 is refused but a space is allowed, 127 through 159 are
  // refused at both ends, and 160 is allowed. A surrogate pair is fine, while a lone surrogate is
  // not.
  const Case cases[] = {
      {"plain name", QStringLiteral("Sales 2024"), false},
      {"empty name", QString(), false},
      {"question mark", QStringLiteral("what?"), true},
      {"tab", QStringLiteral("a\tb"), true},
      {"code 31", QString(QChar(31)), true},
      {"code 127", QStringLiteral("a\x7f"), true},
      {"C1 control 128", QString(QChar(0x80)), true},
      {"C1 control 159", QString(QChar(0x9f)), true},
      {"code 160 is fine", QString(QChar(0xa0)), false},
      {"e acute", QStringLiteral("caf\u00e9"), false},
      {"tilde", QStringLiteral("~lock"), false},
      {"euro sign (not a C1 code here)", QStringLiteral("\u20ac"), false},
      {"CJK", QStringLiteral("\u62a5\u544a"), false},
      {"emoji beyond the BMP", QStringLiteral("\U0001F600"), false},
      {"lone surrogate", QString(QChar(0xd800)), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(HasUnsupportedChars(c.name), c.expected);
  }
}

TEST(HasUnsupportedNativeChars, RefusesBytesThatAreNotUtf8) {
  struct Case {
    const char* what;
    QByteArray bytes;
    bool expected;
  };
  // The UTF-8 C1 control is refused even though its bytes decode, and a leading byte order mark
  // stays part of the name, as the check after the loop confirms.
  const Case cases[] = {
      {"UTF-8 name", QByteArray("caf\xc3\xa9"), false},
      {"Latin-1 byte", QByteArray("caf\xe9"), true},
      {"overlong encoding", QByteArray("\xc0\xaf"), true},
      {"UTF-8 C1 control", QByteArray("a\xc2\x85"), true},
      {"leading U+FEFF stays part of the name", QByteArray("\xef\xbb\xbfname"), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(HasUnsupportedNativeChars(c.bytes), c.expected);
  }
  EXPECT_EQ(DecodeNativeName(QByteArray("\xef\xbb\xbfx")), QStringLiteral("\ufeffx"));
}

// The attribute values the folder walk reads from the disk.
TEST(Attributes, MapsFilesFoldersAndLinks) {
  const testing::Fixture fx;
  fx.MakeFolder(QStringLiteral("folder"));
  fx.MakeFolder(QStringLiteral(".dotfolder"));
  fx.Write(QStringLiteral("file.csv"), "x");
  fx.Write(QStringLiteral(".dotfile"), "x");
  const QString read_only = fx.Write(QStringLiteral("readonly.csv"), "x");
  const QString read_only_dot = fx.Write(QStringLiteral(".readonly"), "x");
  ::chmod(QFile::encodeName(read_only).constData(), 0444);
  ::chmod(QFile::encodeName(read_only_dot).constData(), 0444);
  QFile::link(fx.Path(QStringLiteral("file.csv")), fx.Path(QStringLiteral("filelink")));
  QFile::link(fx.Path(QStringLiteral("folder")), fx.Path(QStringLiteral("folderlink")));
  QFile::link(fx.Path(QStringLiteral("missing")), fx.Path(QStringLiteral("dangling")));

  struct Case {
    const char* what;
    const char* relative;
    int expected;
  };
  // The values are built from parts the rows show: 16 for a folder, 32 for a file, 2 more for a
  // dot-name, 1 more when the owner may not write, and 1024 for a link. So a link to a folder is
  // 1024 + 16 = 1040 and a link to a file is 1024 + 32 = 1056. -1 means there is nothing to walk.
  const Case cases[] = {
      {"folder", "folder", 16},
      {"folder with trailing separator", "folder/", 16},
      {"dot-folder is hidden", ".dotfolder", 18},
      {"file carries the archive bit", "file.csv", 32},
      {"dot-file is hidden and archive", ".dotfile", 34},
      {"file the owner may not write", "readonly.csv", 33},
      {"read-only dot-file", ".readonly", 35},
      {"link to a file", "filelink", 1056},
      {"link to a folder", "folderlink", 1040},
      {"link to a folder, trailing separator", "folderlink/", 1040},
      {"dangling link: nothing to walk", "dangling", -1},
      {"missing path", "nothing-here", -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(NativeWalkFileSystem().Examine(fx.Path(QString::fromUtf8(c.relative))).attributes,
              c.expected);
  }
  EXPECT_EQ(NativeWalkFileSystem().Examine(QString()).attributes, -1);
  // A link whose target cannot be read is a reparse point and nothing else.
  EXPECT_EQ(AttributeValue(QStringLiteral("dangling"), true, nullptr), 1024);
}

TEST(Attributes, KnowsTheRoot) {
  EXPECT_TRUE(IsRootFolder(QStringLiteral("/")));
  // A doubled leading separator still counts as the root.
  EXPECT_TRUE(IsRootFolder(QStringLiteral("//")));
  EXPECT_FALSE(IsRootFolder(QStringLiteral("/tmp/")));
  // Empty text is not the root.
  EXPECT_FALSE(IsRootFolder(QString()));
}

}  // namespace
}  // namespace calvenor
