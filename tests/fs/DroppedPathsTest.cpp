/*
 * Checks AddDroppedPaths, which turns a list of dropped paths into the paths it passes to a
 * callback. Files pass through as given, while each folder is expanded into the files found in it.
 * One table-driven test builds a fixture tree and runs each case with a fresh RecordingHost. It
 * then compares the collected paths and checks that no report was raised.
 */
#include <gtest/gtest.h>

#include "fs/DroppedPaths.h"
#include "support/RecordingHost.h"
#include "support/TestSupport.h"

namespace calvenor {
namespace {

using testing::Fixture;
using testing::RecordingHost;

TEST(AddDroppedPaths, AddsFilesAsDroppedAndFoldersInPlace) {
  const Fixture fx;
  // ~lock.csv and .dot exist so that the folder cases show both kinds of name are skipped; the
  // files under files/ are only ever dropped one by one.
  for (const char* file : {"A/a.csv", "A/~lock.csv", "A/Sub/b.csv", "A/.dot", "B/c.txt",
                           "files/x.txt", "files/a.csv", "files/report.xlsx"}) {
    fx.Write(QString::fromUtf8(file), "x");
  }
  const QString base = fx.Path() + QLatin1Char('/');
  struct Case {
    const char* what;
    QStringList dropped;
    QStringList expected;
  };
  const Case cases[] = {
      {"files of any type in the dropped order",
       {base + "files/x.txt", base + "files/a.csv", base + "files/report.xlsx"},
       {base + "files/x.txt", base + "files/a.csv", base + "files/report.xlsx"}},
      {"a folder: every file but ~ names and dot-files, subfolders after",
       {base + "A"},
       {base + "A/a.csv", base + "A/Sub/b.csv"}},
      {"two folders, each walked on its own",
       {base + "A", base + "B"},
       {base + "A/a.csv", base + "A/Sub/b.csv", base + "B/c.txt"}},
      {"a folder and a file in the dropped order",
       {base + "B", base + "files/x.txt", base + "A/Sub"},
       {base + "B/c.txt", base + "files/x.txt", base + "A/Sub/b.csv"}},
      {"a dropped file is neither cleaned nor tested",
       {base + "files//x.txt", base + "gone.csv"},
       {base + "files//x.txt", base + "gone.csv"}},
      {"the root is taken as a file", {QStringLiteral("/")}, {QStringLiteral("/")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RecordingHost host;
    QStringList added;
    // The callback appends in call order, so the comparison checks the order of the calls as well
    // as the paths.
    AddDroppedPaths(c.dropped, host, [&](const QString& path) { added.append(path); });
    EXPECT_EQ(added, c.expected);
    EXPECT_TRUE(host.reports.empty());
  }
}

}  // namespace
}  // namespace calvenor
