/*
 * Tests PathExists, FileExists, FolderExists, ListFiles and ListFileEntries against real fixture
 * files, links, a named pipe and permission modes. It then tests them against system failures
 * staged through a replaceable table of system calls. The global refusal and three wrappers
 * decide, from the call kind and the path's last name, whether a call fails before it reaches
 * NativeSystemCalls. RefusingCalls builds that table once, and ScopedSystemCalls installs it for a
 * single case. Each case sets refusal before installing the scope, and the global is reset at the
 * end.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <cerrno>
#include <cstring>

#include "base/posix/SystemCalls.h"
#include "fs/FileHelpers.h"
#include "fs/FolderWalk.h"
#include "fs/Paths.h"
#include "support/TestSupport.h"

namespace calvenor {
namespace {

TEST(PathAndFileExists, AnswerForEveryKindOfPath) {
  const testing::Fixture fx;
  fx.Write(QStringLiteral("data.csv"), "a,b\r\n");
  fx.Write(QStringLiteral(".hidden.csv"), "x");
  // 0444 leaves the file readable but not writable; the table still expects a yes from both
  // helpers.
  const QString read_only = fx.Write(QStringLiteral("readonly.csv"), "x");
  ::chmod(QFile::encodeName(read_only).constData(), 0444);
  // Mode 0 clears every permission bit, and the table still expects a yes from both helpers, so
  // existence must not depend on access to the file.
  const QString unreadable = fx.Write(QStringLiteral("unreadable.csv"), "x");
  ::chmod(QFile::encodeName(unreadable).constData(), 0);
  fx.MakeFolder(QStringLiteral("folder"));
  QFile::link(fx.Path(QStringLiteral("data.csv")), fx.Path(QStringLiteral("link.csv")));
  // gone.csv is never written, so this link dangles and both helpers must answer no.
  QFile::link(fx.Path(QStringLiteral("gone.csv")), fx.Path(QStringLiteral("dangling.csv")));
  // A FIFO exists as a path but is not a regular file, so PathExists and FileExists give different
  // answers for it.
  ASSERT_EQ(::mkfifo(QFile::encodeName(fx.Path(QStringLiteral("pipe"))).constData(), 0644), 0);

  struct Case {
    const char* what;
    QString path;
    bool path_exists;
    bool file_exists;
  };
  // Only the folder and the named pipe split the two answers (true, false); every other row
  // expects the same answer from both helpers.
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
  // A folder whose name matches *.csv; the expected lists leave it out, so folders are never
  // listed as files.
  fx.MakeFolder(QStringLiteral("d/sub.csv"));
  // link.csv points at notes.txt but is matched and listed by its own name.
  QFile::link(fx.Path(QStringLiteral("d/notes.txt")), fx.Path(QStringLiteral("d/link.csv")));
  // The target d/none is never created, so this link dangles and must not be listed.
  QFile::link(fx.Path(QStringLiteral("d/none")), fx.Path(QStringLiteral("d/dangling.csv")));
  QFile::link(fx.Path(QStringLiteral("d/sub.csv")), fx.Path(QStringLiteral("d/folderlink.csv")));
  const QString empty = fx.MakeFolder(QStringLiteral("empty"));

  struct Case {
    const char* what;
    QString folder;
    const char* pattern;
    QStringList expected;
  };
  // Natural order: the digit runs put part2 before part10, letter case is ignored so Part1.CSV
  // sits among them, the dot-name comes first and ~lock.csv comes last.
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

// A listed name the join could not open by its path is left out, by the folder add too.
TEST(ListFiles, KeepsOnlyNamesThatOpenAsFilesByTheirPath) {
  const testing::Fixture fx;
  // A folder whose path leaves room for a short name but not for a long one.
  QString deep = fx.Path();
  // Each pass adds 201 bytes, and the loop stops at the first length within 255 bytes of PATH_MAX.
  // With PATH_MAX 4096 the folder path ends between 3841 and 4041 bytes long, which leaves room
  // for a/a.csv but not for much more.
  while (QFile::encodeName(deep).size() < PATH_MAX - 255)
    deep += QLatin1Char('/') + QString(200, u'd');
  ASSERT_TRUE(QDir().mkpath(deep));
  fx.Write(deep.mid(fx.Path().size() + 1) + QStringLiteral("/a.csv"), "x");
  // The name takes exactly the bytes that remain, so folder, separator and name together come to
  // PATH_MAX + 1 bytes. The name itself stays within 255 bytes, so it can still be created as a
  // single entry.
  const std::string long_name(static_cast<std::size_t>(PATH_MAX - QFile::encodeName(deep).size()),
                              'z');
  const int dir = ::open(QFile::encodeName(deep).constData(), O_DIRECTORY | O_RDONLY);
  ASSERT_GE(dir, 0);
  // openat works relative to the folder descriptor, so the entry is created without its too-long
  // full path ever being named.
  const int file = ::openat(dir, long_name.c_str(), O_CREAT | O_WRONLY, 0644);
  ::close(dir);
  ASSERT_GE(file, 0);
  ::close(file);
  const QStringList short_only{QStringLiteral("a.csv")};
  // The folder lists both names, but only a.csv can be reached by its full path, so only a.csv
  // comes back.
  EXPECT_EQ(ListFiles(deep, QStringLiteral("*")), short_only);
  EXPECT_EQ(ListFileEntries(deep, QStringLiteral("*")).size(), 1u);

  // A folder that may be listed but not entered (the owner bypasses nothing unless root).
  if (::geteuid() != 0) {
    // Mode 0600 lets the names be read but does not allow the folder to be searched, so no entry
    // can be examined and nothing is listed.
    const QString locked = fx.MakeFolder(QStringLiteral("locked"));
    fx.Write(QStringLiteral("locked/b.csv"), "x");
    ::chmod(QFile::encodeName(locked).constData(), 0600);
    EXPECT_EQ(ListFiles(locked, QStringLiteral("*.csv")), QStringList());
    ::chmod(QFile::encodeName(locked).constData(), 0700);
  }
}

TEST(ListFileEntries, TellsWhichFilesAreExactlyHiddenAndArchive) {
  const testing::Fixture fx;
  const QString dir = fx.MakeFolder(QStringLiteral("d"));
  fx.Write(QStringLiteral("d/a.csv"), "x");
  fx.Write(QStringLiteral("d/.b.csv"), "x");
  ::chmod(QFile::encodeName(fx.Write(QStringLiteral("d/.c.csv"), "x")).constData(), 0444);
  ::chmod(QFile::encodeName(fx.Write(QStringLiteral("d/e.csv"), "x")).constData(), 0444);
  // A dot-named link to a.csv; although hidden by its name, it is not counted as
  // hidden-archive-only.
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

// The calls the file helpers make, failing with `error` for paths whose last name is `name`:
// status calls (stat), entry status calls (fstatat) or listings (opendir). Plain functions
// cannot capture, so the fault is shared.
struct Refusal {
  enum class Call { kNone, kStatus, kEntryStatus, kListing };
  Call call = Call::kNone;
  const char* name = "";
  int error = 0;
} refusal;

// Returns true, with errno set, only when both the call kind and the last name match. For example,
// "/t/d/" is refused for kListing with the name "d".
bool IsRefused(Refusal::Call call, const char* path) {
  // The last name, also of a folder named with a trailing separator.
  QByteArray name(path);
  while (name.endsWith('/')) name.chop(1);
  // lastIndexOf gives -1 for a bare name, so mid(0) keeps the whole name.
  name = name.mid(name.lastIndexOf('/') + 1);
  if (refusal.call != call || name != refusal.name) return false;
  errno = refusal.error;
  return true;
}

// A refused call returns -1 with errno set, which is the shape of a real stat failure.
int RefusingStat(const char* path, struct stat* info) {
  return IsRefused(Refusal::Call::kStatus, path) ? -1 : NativeSystemCalls().stat(path, info);
}

DIR* RefusingOpenDir(const char* path) {
  return IsRefused(Refusal::Call::kListing, path) ? nullptr : NativeSystemCalls().opendir(path);
}

int RefusingStatAt(int folder, const char* path, struct stat* info, int flags) {
  return IsRefused(Refusal::Call::kEntryStatus, path)
             ? -1
             : NativeSystemCalls().fstatat(folder, path, info, flags);
}

const SystemCalls& RefusingCalls() {
  // Starts from the native table and swaps three of its entries. Being static, the table outlives
  // every ScopedSystemCalls that refers to it.
  static const SystemCalls calls = [] {
    SystemCalls table = NativeSystemCalls();
    table.stat = RefusingStat;
    table.opendir = RefusingOpenDir;
    table.fstatat = RefusingStatAt;
    return table;
  }();
  return calls;
}

// Failures the system gives (which tests cannot stage for real as root) reach every helper
// through the table of system calls, and each gives its negative answer.
TEST(FileHelpers, AnswerNoWhenTheSystemRefuses) {
  const testing::Fixture fx;
  const QString dir = fx.MakeFolder(QStringLiteral("d"));
  fx.Write(QStringLiteral("d/a.csv"), "x");
  fx.Write(QStringLiteral("d/.b.csv"), "x");
  fx.MakeFolder(QStringLiteral("d/sub"));
  using Call = Refusal::Call;
  struct Case {
    const char* what;
    Refusal refused;
    bool a_exists;
    bool folder_exists;
    QStringList listed;
    int listing_error;
  };
  const QStringList both{QStringLiteral(".b.csv"), QStringLiteral("a.csv")};
  // The columns are: the refusal, FileExists and PathExists of d/a.csv, FolderExists of d, the
  // *.csv listing, and the error from listing subfolders. Refusing status of d changes only
  // FolderExists, and the listing still expects both files.
  const Case cases[] = {
      {"nothing refused", {}, true, true, both, 0},
      {"a file's status cannot be read", {Call::kStatus, "a.csv", EIO}, false, true, {".b.csv"}, 0},
      {"a dot-file's entry status cannot be read",
       {Call::kEntryStatus, ".b.csv", EIO},
       true,
       true,
       {"a.csv"},
       0},
      {"the folder cannot be listed", {Call::kListing, "d", EACCES}, true, true, {}, EACCES},
      {"the folder's status cannot be read", {Call::kStatus, "d", EIO}, true, false, both, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The wrappers read the global on every call, so the refusal must be set before the scope
    // installs their table.
    refusal = c.refused;
    const ScopedSystemCalls scope(RefusingCalls());
    const QString a = fx.Path(QStringLiteral("d/a.csv"));
    EXPECT_EQ(FileExists(a), c.a_exists);
    EXPECT_EQ(PathExists(a), c.a_exists);
    EXPECT_EQ(FolderExists(dir), c.folder_exists);
    EXPECT_EQ(ListFiles(dir, QStringLiteral("*.csv")), c.listed);
    std::vector<QByteArray> subfolders;
    // The listing of subfolders returns an error number: 0 when it works, and EACCES when opendir
    // is refused.
    EXPECT_EQ(NativeWalkFileSystem().ListSubFolders(dir + QLatin1Char('/'), subfolders),
              c.listing_error);
  }
  // Reset so that no later test inherits a staged refusal.
  refusal = Refusal{};
}

}  // namespace
}  // namespace calvenor
