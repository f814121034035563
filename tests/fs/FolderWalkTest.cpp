/*
 * Tests GetSubDirectories2016, which expands a FolderWalkList from its start folder into that
 * folder and the subfolders found below it, breadth first. It uses a WalkFileSystem to examine and
 * list folders, and a host for reports and checkpoints. Real fixture trees cover order, names,
 * links, the path limit and permissions. StagedFileSystem wraps the native file system to inject
 * attributes, listing errors, thrown failures, extra names and virtual folders, and it counts
 * listings. Walk runs one walk and strips the fixture base, and RunUnprivileged forks so
 * permission cases run as an ordinary user.
 */
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QFile>
#include <QMap>
#include <QSet>
#include <cerrno>
#include <functional>
#include <string>

#include "base/Failures.h"
#include "fs/FileNames.h"
#include "fs/FolderWalk.h"
#include "support/RecordingHost.h"
#include "support/TestSupport.h"

namespace calvenor {
namespace {

using testing::Fixture;
using testing::RecordingHost;

// The native file system with staged differences: attribute values this platform never
// produces, listing failures, unexpected failures, and names or folders that cannot be made on
// a real disk.
class StagedFileSystem : public WalkFileSystem {
 public:
  // Checked in this order: a staged throw first, then a virtual folder returned as it stands, then
  // the native result with any staged attributes or root flag laid over it.
  Folder Examine(const QString& folder) override {
    if (throw_on_examine.contains(folder)) throw StepFailure(QStringLiteral("device not ready"));
    if (virtual_folders.contains(folder)) return virtual_folders.value(folder);
    Folder info = NativeWalkFileSystem().Examine(folder);
    if (attributes.contains(folder)) info.attributes = attributes.value(folder);
    if (roots.contains(folder)) info.is_root = true;
    return info;
  }
  // Every listing is counted, including those of virtual folders, which return no names. Extra
  // names go after the native ones, and a staged error replaces the native one while the names
  // already listed are kept.
  int ListSubFolders(const QString& folder, std::vector<QByteArray>& names) override {
    ++listed[folder];
    if (virtual_folders.contains(folder)) return 0;
    const int error = NativeWalkFileSystem().ListSubFolders(folder, names);
    for (const QByteArray& name : extra_names.value(folder)) names.push_back(name);
    return list_errors.contains(folder) ? list_errors.value(folder) : error;
  }

  // Attribute values per folder path, replacing the value the disk gives.
  QMap<QString, int> attributes;
  QSet<QString> roots;
  QMap<QString, int> list_errors;
  QSet<QString> throw_on_examine;
  QMap<QString, std::vector<QByteArray>> extra_names;
  QMap<QString, Folder> virtual_folders;
  // Listings per folder path; the path-limit test reads it to tell a folder that was entered from
  // one that was only kept.
  QMap<QString, int> listed;
};

// Makes the folders (relative, "/"-separated) and returns the fixture's path with a trailing
// separator.
QString MakeTree(const Fixture& fx, const QStringList& folders) {
  for (const QString& folder : folders) fx.MakeFolder(folder);
  return fx.Path() + QLatin1Char('/');
}

// The walk's result for a start folder, relative to `base`, e.g. {"A/", "A/B/"}.
QStringList Walk(const QString& base, const QString& start, RecordingHost& host,
                 WalkFileSystem& fs = NativeWalkFileSystem(), bool recurse = true) {
  FolderWalkList list{base + start};
  // The walk edits the list in place: it appends subfolders, and it can also remove the start
  // folder itself.
  GetSubDirectories2016(list, recurse, host, fs);
  QStringList relative;
  for (const QString& path : list) {
    relative.append(path.startsWith(base) ? path.mid(base.size()) : path);
  }
  return relative;
}

QStringList Paths(std::initializer_list<const char*> paths) {
  QStringList list;
  for (const char* path : paths) list.append(QString::fromUtf8(path));
  return list;
}

TEST(FolderWalk, WalksRealTreesBreadthFirst) {
  struct Case {
    const char* what;
    QStringList folders;
    QStringList expected;
  };
  const Case cases[] = {
      {"level by level, grouped by parent", Paths({"A/B/D", "A/C/E"}),
       Paths({"A/", "A/B/", "A/C/", "A/B/D/", "A/C/E/"})},
      {"start folder without subfolders", Paths({"A"}), Paths({"A/"})},
      {"natural order of siblings, deeper levels follow their parents",
       Paths({"A/dir10/x", "A/dir2/y", "A/Dir1/z"}),
       Paths({"A/", "A/Dir1/", "A/dir2/", "A/dir10/", "A/Dir1/z/", "A/dir2/y/", "A/dir10/x/"})},
      {"dot-folder (18) is walked with its children", Paths({"A/.config/deep", "A/plain"}),
       Paths({"A/", "A/.config/", "A/plain/", "A/.config/deep/"})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Fixture fx;
    RecordingHost host;
    EXPECT_EQ(Walk(MakeTree(fx, c.folders), QStringLiteral("A/"), host), c.expected);
    EXPECT_TRUE(host.reports.empty());
  }
}

TEST(FolderWalk, LeavesOutUnsupportedNamesWithEverythingBelow) {
  const Fixture fx;
  // café and ~backup are supported names and must be walked; the raw byte names made below are not
  // supported.
  const QString base = MakeTree(fx, Paths({"A/good/inner", "A/caf\u00e9", "A/~backup"}));
  // A question mark, a tab, DEL, a UTF-8 C1 control and a Latin-1 byte. Each gets a child folder,
  // to show that nothing below an unsupported name is walked.
  for (const QByteArray& name :
       {QByteArray("what?"), QByteArray("tab\there"), QByteArray("del\x7f"),
        QByteArray("c1\xc2\x85"), QByteArray("latin1\xe9")}) {
    const QByteArray path = QFile::encodeName(base) + "A/" + name;
    // Created from raw bytes through mkdir, so the names reach the disk exactly as given.
    ASSERT_EQ(::mkdir(path.constData(), 0755), 0) << path.constData();
    ASSERT_EQ(::mkdir((path + "/below").constData(), 0755), 0);
  }
  RecordingHost host;
  EXPECT_EQ(Walk(base, QStringLiteral("A/"), host),
            Paths({"A/", "A/caf\u00e9/", "A/good/", "A/~backup/", "A/good/inner/"}));
  // The temporary folder's clean-up cannot name what does not decode.
  const QByteArray latin1 = QFile::encodeName(base) + "A/latin1\xe9";
  ::rmdir((latin1 + "/below").constData());
  ::rmdir(latin1.constData());
}

TEST(FolderWalk, EntersEveryFolderOnceThroughLinks) {
  const Fixture fx;
  const QString base = MakeTree(fx, Paths({"A/B", "X/Y"}));
  // up and self lead back to folders already walked and are not entered again. out reaches X
  // outside the start and is walked like a folder, while dangling leads nowhere and is left out.
  ASSERT_TRUE(QFile::link(base + QStringLiteral("A"), base + QStringLiteral("A/B/up")));
  ASSERT_TRUE(QFile::link(base + QStringLiteral("A/B"), base + QStringLiteral("A/B/self")));
  ASSERT_TRUE(QFile::link(base + QStringLiteral("X"), base + QStringLiteral("A/out")));
  ASSERT_TRUE(QFile::link(base + QStringLiteral("nowhere"), base + QStringLiteral("A/dangling")));
  RecordingHost host;
  // The links back up end the cycle; the link to a folder outside is walked like a folder.
  EXPECT_EQ(Walk(base, QStringLiteral("A/"), host), Paths({"A/", "A/B/", "A/out/", "A/out/Y/"}));
}

TEST(FolderWalk, PassesDoubledSeparatorsOnUnchanged) {
  const Fixture fx;
  const QString base = MakeTree(fx, Paths({"A/B"}));
  RecordingHost host;
  // The doubled separator stays in the start path and in every child path built from it.
  EXPECT_EQ(Walk(base, QStringLiteral("A//"), host), Paths({"A//", "A//B/"}));
}

TEST(FolderWalk, WalksOnlyTheFirstLevelWithoutRecurse) {
  const Fixture fx;
  const QString base = MakeTree(fx, Paths({"A/B/D", "A/C"}));
  RecordingHost host;
  // With recurse false only the start folder's children are listed, so D below B is absent.
  EXPECT_EQ(Walk(base, QStringLiteral("A/"), host, NativeWalkFileSystem(), false),
            Paths({"A/", "A/B/", "A/C/"}));
}

TEST(FolderWalk, AppliesStagedAttributesAndFailures) {
  struct Case {
    const char* what;
    std::function<void(StagedFileSystem&, const QString&)> stage;
    QStringList expected;
    int reports;
  };
  // Each case walks A with children B (child D) and C (child E).
  const Case cases[] = {
      {"hidden-system child (22) absent with its children",
       [](StagedFileSystem& fs, const QString& base) { fs.attributes[base + "A/B/"] = 22; },
       Paths({"A/", "A/C/", "A/C/E/"}), 0},
      {"hidden-system link child (1046) absent with its children",
       [](StagedFileSystem& fs, const QString& base) { fs.attributes[base + "A/C/"] = 1046; },
       Paths({"A/", "A/B/", "A/B/D/"}), 0},
      {"hidden-system-archive child (54) walked",
       [](StagedFileSystem& fs, const QString& base) { fs.attributes[base + "A/B/"] = 54; },
       Paths({"A/", "A/B/", "A/C/", "A/B/D/", "A/C/E/"}), 0},
      {"hidden-system-read-only child (23) walked",
       [](StagedFileSystem& fs, const QString& base) { fs.attributes[base + "A/B/"] = 23; },
       Paths({"A/", "A/B/", "A/C/", "A/B/D/", "A/C/E/"}), 0},
      {"hidden-system start folder kept but not entered",
       [](StagedFileSystem& fs, const QString& base) { fs.attributes[base + "A/"] = 22; },
       Paths({"A/"}), 0},
      {"hidden-system root folder walked",
       [](StagedFileSystem& fs, const QString& base) {
         // The root flag overrides the hidden-system value (22) that otherwise keeps the start
         // folder from being entered.
         fs.attributes[base + "A/"] = 22;
         fs.roots.insert(base + "A/");
       },
       Paths({"A/", "A/B/", "A/C/", "A/B/D/", "A/C/E/"}), 0},
      {"two children denied: both absent, walk completes",
       [](StagedFileSystem& fs, const QString& base) {
         // EACCES and EPERM both remove the folder along with everything below it, and the walk
         // still completes.
         fs.list_errors[base + "A/B/"] = EACCES;
         fs.list_errors[base + "A/C/"] = EPERM;
       },
       Paths({"A/"}), 0},
      {"child gone while listing: absent",
       [](StagedFileSystem& fs, const QString& base) { fs.list_errors[base + "A/B/"] = ENOENT; },
       Paths({"A/", "A/C/", "A/C/E/"}), 0},
      {"start folder denied: removed",
       [](StagedFileSystem& fs, const QString& base) { fs.list_errors[base + "A/"] = EACCES; },
       Paths({}), 0},
      {"other listing failure keeps the folder and what was listed",
       [](StagedFileSystem& fs, const QString& base) { fs.list_errors[base + "A/B/"] = EIO; },
       Paths({"A/", "A/B/", "A/C/", "A/B/D/", "A/C/E/"}), 0},
      {"unexpected failure reported, folder left out, walk goes on",
       [](StagedFileSystem& fs, const QString& base) { fs.throw_on_examine.insert(base + "A/B/"); },
       Paths({"A/", "A/C/", "A/C/E/"}), 1},
      {"dot and dot-dot from the listing ignored",
       [](StagedFileSystem& fs, const QString& base) {
         // . and .. are appended after the native listing, and the walk must not treat them as
         // children.
         fs.extra_names[base + "A/"] = {QByteArray("."), QByteArray("..")};
       },
       Paths({"A/", "A/B/", "A/C/", "A/B/D/", "A/C/E/"}), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Fixture fx;
    const QString base = MakeTree(fx, Paths({"A/B/D", "A/C/E"}));
    StagedFileSystem fs;
    c.stage(fs, base);
    RecordingHost host;
    EXPECT_EQ(Walk(base, QStringLiteral("A/"), host, fs), c.expected);
    // ASSERT, so the per-report checks never run against a wrong count; only the thrown
    // StepFailure case expects a report.
    ASSERT_EQ(static_cast<int>(host.reports.size()), c.reports);
    for (const ErrorReport& report : host.reports) {
      EXPECT_EQ(report.location_tag, QString::fromLatin1(location::kFolderWalk));
      EXPECT_EQ(report.step, 100);
      EXPECT_EQ(report.description, QStringLiteral("device not ready"));
    }
  }
}

TEST(FolderWalk, AppliesThePathLimit) {
  struct Case {
    const char* what;
    qsizetype name_length;  // < 0: the folder's whole path (separator included) has -length bytes
    bool kept;
    bool entered;
  };
  const Case cases[] = {
      {"name at the limit left out", kPathMax, false, false},
      {"name below the limit kept", kPathMax - 1, true, false},
      {"path one below the limit entered", -(kPathMax - 1), true, true},
      {"path at the limit kept but not entered", -kPathMax, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Fixture fx;
    const QString base = MakeTree(fx, Paths({"A"}));
    const QString start = base + QStringLiteral("A/");
    // A negative row gives the length of the whole path. For -(kPathMax - 1) the name is kPathMax
    // - 1 - start.size() - 1 long, so start + name + '/' is kPathMax - 1 long.
    const qsizetype length = c.name_length >= 0 ? c.name_length : -c.name_length - start.size() - 1;
    const QString name(length, QLatin1Char('x'));
    const QString folder = start + name + QLatin1Char('/');
    StagedFileSystem fs;
    // The long name exists only as an extra listed name and its folder is virtual, so no real
    // folder of that length has to be made.
    fs.extra_names[start] = {name.toUtf8()};
    WalkFileSystem::Folder info;
    info.exists = true;
    // 16 is the value the native Examine gives a plain folder, as the attribute tests show.
    info.attributes = 16;
    info.inode = 1;
    fs.virtual_folders[folder] = info;
    RecordingHost host;
    FolderWalkList list{start};
    GetSubDirectories2016(list, true, host, fs);
    EXPECT_EQ(list, c.kept ? QStringList({start, folder}) : QStringList({start}));
    // listed counts 1 only if the walk listed the virtual folder, which is how entering it is told
    // apart from merely keeping it.
    EXPECT_EQ(fs.listed.value(folder), c.entered ? 1 : 0);
  }
}

TEST(FolderWalk, StopsAtACheckpointWhenAsked) {
  const Fixture fx;
  const QString base = MakeTree(fx, Paths({"A/B/D", "A/C/E"}));
  RecordingHost host;
  host.stop_after = 3;
  FolderWalkList list{base + QStringLiteral("A/")};
  EXPECT_THROW(GetSubDirectories2016(list, true, host), Cancelled);
  // After the cancel the list holds only the start folder, so none of the subfolders reached
  // before the stop are kept.
  EXPECT_EQ(list, QStringList{base + QStringLiteral("A/")});
  EXPECT_EQ(host.checkpoints, 4);
}

// Runs `work` as the unprivileged user "nobody", whose access the kernel checks (root ignores
// permissions), and returns what it printed. Without root the test already runs unprivileged.
std::string RunUnprivileged(const std::function<std::string()>& work) {
  if (::geteuid() != 0) return work();
  int pipe_fds[2];
  if (::pipe(pipe_fds) != 0) return "pipe failed";
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(pipe_fds[0]);
    const gid_t nobody_group = 65534;
    const uid_t nobody = 65534;
    // Supplementary groups are cleared first and the group ids are set before the user id, because
    // once the user id is unprivileged the group ids can no longer be changed.
    if (::setgroups(0, nullptr) != 0 ||
        ::setresgid(nobody_group, nobody_group, nobody_group) != 0 ||
        ::setresuid(nobody, nobody, nobody) != 0) {
      // _exit leaves the forked child without running the parent's exit handlers or test teardown.
      _exit(2);
    }
    const std::string text = work();
    const ssize_t written = ::write(pipe_fds[1], text.data(), text.size());
    // Exit code 3 marks a short write; the parent turns any nonzero or abnormal exit into "child
    // failed".
    _exit(written == static_cast<ssize_t>(text.size()) ? 0 : 3);
  }
  ::close(pipe_fds[1]);
  // The parent has already closed its write end, so read returns 0 once the child's end closes,
  // which happens when the child exits.
  std::string text;
  char buffer[4096];
  ssize_t got = 0;
  while ((got = ::read(pipe_fds[0], buffer, sizeof buffer)) > 0) {
    text.append(buffer, static_cast<size_t>(got));
  }
  ::close(pipe_fds[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "child failed";
  return text;
}

TEST(FolderWalk, UnreadableFoldersVanishWithEverythingBelow) {
  const Fixture fx;
  const QString base = MakeTree(fx, Paths({"A/locked/inner", "A/open/x", "A/shut/deeper", "S/B"}));
  // The empty entry is the base folder itself. Every folder first gets 0755, so that the three
  // chmod calls below leave exactly the modes wanted.
  for (const char* folder : {"", "A", "A/locked", "A/locked/inner", "A/open", "A/open/x", "A/shut",
                             "A/shut/deeper", "S", "S/B"}) {
    ::chmod(QFile::encodeName(base + QString::fromUtf8(folder)).constData(), 0755);
  }
  // Without read permission a folder can still be looked up, but not listed.
  ::chmod(QFile::encodeName(base + QStringLiteral("A/locked")).constData(), 0311);
  ::chmod(QFile::encodeName(base + QStringLiteral("A/shut")).constData(), 0);
  ::chmod(QFile::encodeName(base + QStringLiteral("S")).constData(), 0311);

  struct Case {
    const char* what;
    const char* start;
    const char* expected;
  };
  // Running as nobody, 0311 allows search but not listing and 0 allows nothing, so A/locked and
  // A/shut vanish with inner and deeper. S, walked as a start folder, is removed. Walked paths are
  // joined with "|".
  const Case cases[] = {
      {"two unreadable children absent with their children", "A/", "A/|A/open/|A/open/x/|"},
      {"unreadable start folder removed", "S/", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string walked = RunUnprivileged([&] {
      RecordingHost host;
      std::string text;
      for (const QString& path : Walk(base, QString::fromUtf8(c.start), host)) {
        text += path.toStdString() + "|";
      }
      // Any report turns the result into "reported", so a case passes only if the walk stays
      // silent.
      return host.reports.empty() ? text : std::string("reported");
    });
    EXPECT_EQ(walked, c.expected);
  }
  for (const char* folder : {"A/locked", "A/shut", "S"}) {
    ::chmod(QFile::encodeName(base + QString::fromUtf8(folder)).constData(), 0755);
  }
}

}  // namespace
}  // namespace calvenor
