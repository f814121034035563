/*
 * Tests the window's command functions against scripted dialogs, in-memory settings and a
 * RecordingHost. They cover asking for an extension and a folder to add, walking a folder with
 * busy and idle notifications, choosing and remembering the output folder, and turning open-file
 * answers and dropped data into paths. Cases check what was shown to the user, what ended up in
 * the settings map, and which failures were reported to the host, by location tag and step number.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QMimeData>
#include <QUrl>

#include "base/Failures.h"
#include "commands/AddAllCommand.h"
#include "commands/AddFiles.h"
#include "commands/CommandFakes.h"
#include "commands/OutputFolderCommand.h"
#include "filelist/FileList.h"
#include "support/TestSupport.h"

namespace calvenor {
namespace {

using testing::Fixture;
using testing::MemorySettings;
using testing::RecordingHost;
using testing::ScriptedDialogs;

// Settings keys under which the extension and the last browsed folder are remembered.
const QString kExtension = QStringLiteral("Extension");
const QString kLastFolder = QStringLiteral("LastFolder");

TEST(AskFolderToAdd, AsksForExtensionAndFolderAndRemembersBoth) {
  struct Case {
    const char* what;
    QMap<QString, QString> stored;
    QString typed;
    QString chosen;
    QString expected_initial_text;
    QString expected_preset;
    bool browsed;
    std::optional<QString> expected_pattern;
    QMap<QString, QString> expected_store;
  };
  const QString folder = QStringLiteral("/data/exports");
  // An empty typed or chosen value stands for a cancelled dialog. With no stored extension the
  // input box offers "csv"; a "*" answer becomes "*.*", and any other text is used as typed, so "
  // CSV" gives "*. CSV".
  const Case cases[] = {
      {"input box cancelled: nothing stored, no browser",
       {},
       QString(),
       folder,
       QStringLiteral("csv"),
       QString(),
       false,
       std::nullopt,
       {}},
      {"browser cancelled: extension kept, folder unchanged",
       {{kLastFolder, QStringLiteral("/old")}},
       QStringLiteral("txt"),
       QString(),
       QStringLiteral("csv"),
       QStringLiteral("/old"),
       true,
       std::nullopt,
       {{kExtension, QStringLiteral("txt")}, {kLastFolder, QStringLiteral("/old")}}},
      {"stored extension offered, last folder preset, both stored",
       {{kExtension, QStringLiteral("txt")}, {kLastFolder, QStringLiteral("/old")}},
       QStringLiteral("txt"),
       folder,
       QStringLiteral("txt"),
       QStringLiteral("/old"),
       true,
       QStringLiteral("*.txt"),
       {{kExtension, QStringLiteral("txt")}, {kLastFolder, folder}}},
      {"star gives every file",
       {},
       QStringLiteral("*"),
       folder,
       QStringLiteral("csv"),
       QString(),
       true,
       QStringLiteral("*.*"),
       {{kExtension, QStringLiteral("*")}, {kLastFolder, folder}}},
      {"extension used as typed, spaces and all",
       {},
       QStringLiteral(" CSV"),
       QStringLiteral("/"),
       QStringLiteral("csv"),
       QString(),
       true,
       QStringLiteral("*. CSV"),
       {{kExtension, QStringLiteral(" CSV")}, {kLastFolder, QStringLiteral("/")}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScriptedDialogs dialogs;
    dialogs.input_answer = c.typed;
    dialogs.browse_answer = c.chosen;
    MemorySettings settings;
    settings.values = c.stored;
    RecordingHost host;
    // No value means nothing should be added, and it is returned when either dialog is cancelled.
    const std::optional<FolderAdd> request = AskFolderToAdd(dialogs, settings, host);
    EXPECT_EQ(dialogs.input_prompts,
              QStringList{QStringLiteral("Enter file extension to load:\r\r(* for all files, txt "
                                         "for all txt files, doc for all doc files, etc.)")});
    EXPECT_EQ(dialogs.input_initial_texts, QStringList{c.expected_initial_text});
    EXPECT_EQ(dialogs.browse_prompts,
              c.browsed ? QStringList{QStringLiteral("Please select folder:")} : QStringList());
    EXPECT_EQ(dialogs.browse_presets, c.browsed ? QStringList{c.expected_preset} : QStringList());
    EXPECT_EQ(request.has_value(), c.expected_pattern.has_value());
    if (request && c.expected_pattern) {
      EXPECT_EQ(request->folder, c.chosen);
      EXPECT_EQ(request->pattern, *c.expected_pattern);
    }
    EXPECT_EQ(settings.values, c.expected_store);
    // A successful run reports nothing to the host.
    EXPECT_TRUE(host.reports.empty());
  }
}

TEST(AskFolderToAdd, ReportsAStoreFailureAndGoesOn) {
  ScriptedDialogs dialogs;
  dialogs.input_answer = QStringLiteral("csv");
  dialogs.browse_answer = QStringLiteral("/data");
  MemorySettings settings;
  // Both writes fail, yet the request is still returned. The extension failure is reported as step
  // 104 and the folder failure as step 110, both under kAddAll.
  settings.failing_keys = QStringList{kExtension, kLastFolder};
  RecordingHost host;
  const std::optional<FolderAdd> request = AskFolderToAdd(dialogs, settings, host);
  ASSERT_TRUE(request.has_value());
  EXPECT_EQ(request->pattern, QStringLiteral("*.csv"));
  ASSERT_EQ(host.reports.size(), 2u);
  EXPECT_EQ(host.reports[0].location_tag, QString::fromLatin1(location::kAddAll));
  EXPECT_EQ(host.reports[0].step, 104);
  EXPECT_EQ(host.reports[1].step, 110);
}

TEST(RunFolderAdd, IsBusyAroundTheWalk) {
  const Fixture fx;
  fx.Write(QStringLiteral("in/a.csv"), "x");
  fx.Write(QStringLiteral("in/Sub/c.csv"), "x");
  fx.Write(QStringLiteral("in/b.csv"), "x");
  QStringList events;
  RecordingHost host;
  RunFolderAdd(
      FolderAdd{fx.Path(QStringLiteral("in")), QStringLiteral("*.csv")}, host,
      [&](bool busy) { events.append(busy ? QStringLiteral("busy") : QStringLiteral("idle")); },
      [&](const QString& path) { events.append(path.mid(fx.Path().size() + 1)); });
  // The expected order puts a.csv and b.csv of the top folder before Sub/c.csv.
  EXPECT_EQ(events, (QStringList{QStringLiteral("busy"), QStringLiteral("in/a.csv"),
                                 QStringLiteral("in/b.csv"), QStringLiteral("in/Sub/c.csv"),
                                 QStringLiteral("idle")}));
}

TEST(RunFolderAdd, ReportsAFailedAddAndStillEndsIdle) {
  const Fixture fx;
  fx.Write(QStringLiteral("in/a.csv"), "x");
  QStringList events;
  RecordingHost host;
  RunFolderAdd(
      FolderAdd{fx.Path(QStringLiteral("in")), QStringLiteral("*.csv")}, host,
      [&](bool busy) { events.append(busy ? QStringLiteral("busy") : QStringLiteral("idle")); },
      [](const QString&) { throw StepFailure(QStringLiteral("list is full")); });
  EXPECT_EQ(events, (QStringList{QStringLiteral("busy"), QStringLiteral("idle")}));
  ASSERT_EQ(host.reports.size(), 1u);
  EXPECT_EQ(host.reports[0].location_tag, QString::fromLatin1(location::kAddAll));
  EXPECT_EQ(host.reports[0].step, 114);
}

TEST(RunFolderAdd, EndsIdleWhenCancelled) {
  const Fixture fx;
  fx.Write(QStringLiteral("in/a.csv"), "x");
  QStringList events;
  RecordingHost host;
  // With stop_after at 0 the walk throws Cancelled before adding any path, and the idle
  // notification still follows busy.
  host.stop_after = 0;
  EXPECT_THROW(
      RunFolderAdd(
          FolderAdd{fx.Path(QStringLiteral("in")), QStringLiteral("*.csv")}, host,
          [&](bool busy) { events.append(busy ? QStringLiteral("busy") : QStringLiteral("idle")); },
          [&](const QString& path) { events.append(path); }),
      Cancelled);
  EXPECT_EQ(events, (QStringList{QStringLiteral("busy"), QStringLiteral("idle")}));
}

TEST(ChooseOutputFolder, EndsTheTextInOneSeparator) {
  struct Case {
    const char* what;
    QString chosen;
    std::optional<QString> expected_text;
    QMap<QString, QString> expected_store;
  };
  // The setting keeps the chosen folder without a trailing separator, while the returned text
  // always ends in exactly one.
  const QString kDot = QStringLiteral("LastFolderDot");
  const Case cases[] = {
      {"cancelled: nothing changes", QString(), std::nullopt, {}},
      {"folder gets a trailing separator",
       QStringLiteral("/data/out"),
       QStringLiteral("/data/out/"),
       {{kDot, QStringLiteral("/data/out")}}},
      {"root stays a single separator",
       QStringLiteral("/"),
       QStringLiteral("/"),
       {{kDot, QStringLiteral("/")}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScriptedDialogs dialogs;
    dialogs.browse_answer = c.chosen;
    MemorySettings settings;
    RecordingHost host;
    // With an empty output folder text and nothing stored, the browser starts at the home folder.
    EXPECT_EQ(ChooseOutputFolder(dialogs, settings, host, QString()), c.expected_text);
    EXPECT_EQ(settings.values, c.expected_store);
    EXPECT_EQ(dialogs.browse_presets, QStringList{QDir::homePath()});
    EXPECT_EQ(dialogs.browse_prompts, QStringList{QStringLiteral("Save To This Folder")});
  }
}

TEST(OutputFolderBrowserStart, TakesTheOutputFolderThenTheLastChoiceThenHome) {
  Fixture fx;
  const QString text_folder = fx.MakeFolder(QStringLiteral("text")) + QLatin1Char('/');
  const QString last_folder = fx.MakeFolder(QStringLiteral("last"));
  // The path ends in a separator, like the output folder text does, but the folder does not exist.
  const QString missing = fx.Path(QStringLiteral("missing/"));
  struct Case {
    const char* what;
    QString text2;
    QString last_folder_dot;  // empty: not stored
    QString expected;
  };
  // The start is chosen in order: the output folder text if that folder exists, then the stored
  // last choice if it exists, then home.
  const Case cases[] = {
      {"the output folder exists", text_folder, last_folder, text_folder},
      {"the output folder is gone: the last choice", missing, last_folder, last_folder},
      {"no output folder text: the last choice", QString(), last_folder, last_folder},
      {"neither exists: home", missing, fx.Path(QStringLiteral("gone")), QDir::homePath()},
      {"nothing at all: home", QString(), QString(), QDir::homePath()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MemorySettings settings;
    if (!c.last_folder_dot.isEmpty()) {
      settings.values.insert(QStringLiteral("LastFolderDot"), c.last_folder_dot);
    }
    EXPECT_EQ(OutputFolderBrowserStart(settings, c.text2), c.expected);
    ScriptedDialogs dialogs;
    RecordingHost host;
    // The browser's preset must be the same start that OutputFolderBrowserStart gives.
    ChooseOutputFolder(dialogs, settings, host, c.text2);
    EXPECT_EQ(dialogs.browse_presets, QStringList{c.expected});
  }
}

TEST(ChooseOutputFolder, ReportsAStoreFailureAndStillGivesTheText) {
  ScriptedDialogs dialogs;
  dialogs.browse_answer = QStringLiteral("/out");
  MemorySettings settings;
  settings.failing_keys = QStringList{QStringLiteral("LastFolderDot")};
  RecordingHost host;
  // A failed store is reported as step 104 under kOutputFolder, yet the chosen text is still
  // returned.
  EXPECT_EQ(ChooseOutputFolder(dialogs, settings, host, QString()), QStringLiteral("/out/"));
  ASSERT_EQ(host.reports.size(), 1u);
  EXPECT_EQ(host.reports[0].location_tag, QString::fromLatin1(location::kOutputFolder));
  EXPECT_EQ(host.reports[0].step, 104);
}

TEST(RememberOutputFolderText, StoresTheWholeText) {
  MemorySettings settings;
  RememberOutputFolderText(settings, QStringLiteral("/data/out/"));
  // The key Text2 keeps the last text as given, trailing separator and all; the empty second call
  // overwrites the first.
  RememberOutputFolderText(settings, QString());
  EXPECT_EQ(settings.values, (QMap<QString, QString>{{QStringLiteral("Text2"), QString()}}));
}

// A string of one NUL character, which separates the folder and the names in a multi-file answer.
QString Nul() { return QString(QChar(u'\0')); }

TEST(ChosenFilePaths, TurnsBothAnswerShapesIntoEntries) {
  struct Case {
    const char* what;
    QString answer;
    QStringList expected;
  };
  // A single path is returned untouched, double slash and all. A multi-file answer gives the
  // folder first and then the names; each name is joined to the folder and cleaned, so
  // "/data//in/" with "a.csv" gives "/data/in/a.csv", and the root "/" gives "/a.csv", not
  // "//a.csv".
  const Case cases[] = {
      {"cancelled", QString(), {}},
      {"one file exactly as returned",
       QStringLiteral("/data//in/a.csv"),
       {QStringLiteral("/data//in/a.csv")}},
      {"several files in the dialog's order",
       QStringLiteral("/data") + Nul() + QStringLiteral("c.csv") + Nul() + QStringLiteral("a.csv") +
           Nul() + QStringLiteral("b.txt"),
       {QStringLiteral("/data/c.csv"), QStringLiteral("/data/a.csv"),
        QStringLiteral("/data/b.txt")}},
      {"root folder gives one separator",
       QStringLiteral("/") + Nul() + QStringLiteral("a.csv") + Nul() + QStringLiteral("b.csv"),
       {QStringLiteral("/a.csv"), QStringLiteral("/b.csv")}},
      {"several files are cleaned",
       QStringLiteral("/data//in/") + Nul() + QStringLiteral("a.csv"),
       {QStringLiteral("/data/in/a.csv")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ChosenFilePaths(c.answer), c.expected);
  }
}

TEST(AddCsvFiles, AppendsTheChosenFiles) {
  struct Case {
    const char* what;
    OpenFilesAnswer answer;
    QStringList expected_list;
    QStringList expected_messages;
  };
  const QString already = QStringLiteral("/data/a.csv");
  // The answer's second field marks too many files: the message is shown and nothing is added.
  // Files already in the list are still appended again.
  const Case cases[] = {
      {"cancelled adds nothing", {QString(), false}, {already}, {}},
      {"a file already listed is added again", {already, false}, {already, already}, {}},
      {"several files",
       {QStringLiteral("/d") + Nul() + QStringLiteral("x.csv") + Nul() + QStringLiteral("y.csv"),
        false},
       {already, QStringLiteral("/d/x.csv"), QStringLiteral("/d/y.csv")},
       {}},
      {"too many files: message, nothing added",
       {QStringLiteral("/d") + Nul() + QStringLiteral("x.csv"), true},
       {already},
       {QStringLiteral("You've selected too many files to add.\r\rPlease try adding via the "
                       "\"Add All\" button.")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScriptedDialogs dialogs;
    dialogs.open_answer = c.answer;
    FileList list;
    list.Add(already);
    RecordingHost host;
    AddCsvFiles(dialogs, list, host);
    EXPECT_EQ(list.Entries(), c.expected_list);
    EXPECT_EQ(dialogs.messages, c.expected_messages);
    // Each call opens exactly one dialog, with the title and filters checked below.
    ASSERT_EQ(dialogs.open_requests.size(), 1u);
    EXPECT_EQ(dialogs.open_requests[0].title,
              QStringLiteral("Add File(s) - Hold Ctrl to select multiple files"));
    EXPECT_EQ(dialogs.open_requests[0].filters, (QStringList{QStringLiteral("CSV Files (*.csv)"),
                                                             QStringLiteral("All Files (*.*)")}));
    EXPECT_TRUE(host.reports.empty());
  }
}

TEST(DroppedData, OffersOnlyLocalFileLists) {
  struct Case {
    const char* what;
    std::function<void(QMimeData&)> fill;
    bool offers;
    QStringList paths;
  };
  // Plain text and web links alone are not offered. In a mixed list the non-local URL is dropped,
  // while the local files keep their order and the space in their names.
  const Case cases[] = {
      {"text selection refused",
       [](QMimeData& d) { d.setText(QStringLiteral("/data/a.csv")); },
       false,
       {}},
      {"web links refused",
       [](QMimeData& d) { d.setUrls({QUrl(QStringLiteral("https://velmora.example/a.csv"))}); },
       false,
       {}},
      {"files in the source's order",
       [](QMimeData& d) {
         d.setUrls({QUrl::fromLocalFile(QStringLiteral("/data/x.txt")),
                    QUrl(QStringLiteral("https://velmora.example/")),
                    QUrl::fromLocalFile(QStringLiteral("/data/a b.csv"))});
       },
       true,
       {QStringLiteral("/data/x.txt"), QStringLiteral("/data/a b.csv")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QMimeData data;
    c.fill(data);
    EXPECT_EQ(OffersFileList(data), c.offers);
    EXPECT_EQ(DroppedPaths(data), c.paths);
  }
}

}  // namespace
}  // namespace calvenor
