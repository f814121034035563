#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QFile>

#include "fs/AddFolder.h"
#include "support/RecordingHost.h"
#include "support/TestSupport.h"

namespace calvenor {
namespace {

using testing::Fixture;
using testing::RecordingHost;

// The paths AddFolderFiles adds, relative to `base`.
QStringList AddedFiles(const QString& base, const QString& folder, const QString& pattern) {
  RecordingHost host;
  QStringList added;
  AddFolderFiles(base + folder, pattern, host, [&](const QString& path) {
    added.append(path.startsWith(base) ? path.mid(base.size()) : path);
  });
  EXPECT_TRUE(host.reports.empty());
  return added;
}

QStringList Names(std::initializer_list<const char*> names) {
  QStringList list;
  for (const char* name : names) list.append(QString::fromUtf8(name));
  return list;
}

TEST(AddFolderFiles, AddsMatchingFilesFolderByFolder) {
  const Fixture fx;
  for (const char* file :
       {"top/b.csv", "top/a.csv", "top/Upper.CSV", "top/notes.txt", "top/README", "top/~lock.csv",
        "top/~$book.xlsx", "top/.env", "top/.hidden.csv", "top/part10.csv", "top/part2.csv",
        "top/Sub/c.csv", "top/Sub/Deeper/d.csv", "top/Other/e.txt", "top/Other/f.csv"}) {
    fx.Write(QString::fromUtf8(file), "x\r\n");
  }
  ::chmod(QFile::encodeName(fx.Write(QStringLiteral("top/.readonly.csv"), "x")).constData(), 0444);
  const QString base = fx.Path() + QLatin1Char('/');

  struct Case {
    const char* what;
    const char* folder;
    const char* pattern;
    QStringList expected;
  };
  const Case cases[] = {
      {"extension regardless of case; start folder first, then the walk's order", "top", "*.csv",
       Names({"top/.readonly.csv", "top/a.csv", "top/b.csv", "top/part2.csv", "top/part10.csv",
              "top/Upper.CSV", "top/Other/f.csv", "top/Sub/c.csv", "top/Sub/Deeper/d.csv"})},
      {"another extension", "top", "*.txt", Names({"top/notes.txt", "top/Other/e.txt"})},
      {"every file: files without extension too, dot-files (34) and ~ names never", "top", "*.*",
       Names({"top/.readonly.csv", "top/a.csv", "top/b.csv", "top/notes.txt", "top/part2.csv",
              "top/part10.csv", "top/README", "top/Upper.CSV", "top/Other/e.txt", "top/Other/f.csv",
              "top/Sub/c.csv", "top/Sub/Deeper/d.csv"})},
      {"no match", "top", "*.xlsx", Names({})},
      {"trailing separator on the folder is cleaned away", "top/Sub/", "*.csv",
       Names({"top/Sub/c.csv", "top/Sub/Deeper/d.csv"})},
      {"missing folder adds nothing", "missing", "*.*", Names({})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(AddedFiles(base, QString::fromUtf8(c.folder), QString::fromUtf8(c.pattern)),
              c.expected);
  }
}

TEST(AddFolderFiles, TakesAnEmptyFolderTextForNoFolder) {
  RecordingHost host;
  QStringList added;
  AddFolderFiles(QString(), QStringLiteral("*.*"), host,
                 [&](const QString& path) { added.append(path); });
  EXPECT_EQ(added, QStringList());
  EXPECT_EQ(host.checkpoints, 0);
}

TEST(AddFolderFiles, AddsEveryFileAgainOnEveryRun) {
  const Fixture fx;
  fx.Write(QStringLiteral("d/a.csv"), "x");
  const QString base = fx.Path() + QLatin1Char('/');
  QStringList added = AddedFiles(base, QStringLiteral("d"), QStringLiteral("*.csv"));
  added += AddedFiles(base, QStringLiteral("d"), QStringLiteral("*.csv"));
  EXPECT_EQ(added, Names({"d/a.csv", "d/a.csv"}));
}

TEST(AddFolderFiles, StopsWhenCancelled) {
  const Fixture fx;
  fx.Write(QStringLiteral("d/a.csv"), "x");
  fx.Write(QStringLiteral("d/s/b.csv"), "x");
  RecordingHost host;
  host.stop_after = 3;  // the walk's own checkpoints pass; the first folder's listing stops
  QStringList added;
  EXPECT_THROW(AddFolderFiles(fx.Path(QStringLiteral("d")), QStringLiteral("*.*"), host,
                              [&](const QString& path) { added.append(path); }),
               Cancelled);
  EXPECT_EQ(added, QStringList());
}

}  // namespace
}  // namespace calvenor
