#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <memory>

#include "base/Failures.h"
#include "commands/CommandFakes.h"
#include "commands/SampleFiles.h"
#include "support/TestSupport.h"

namespace calvenor {
namespace {

using testing::Fixture;
using testing::MemorySettings;
using testing::RecordingHost;
using testing::RecordingShell;
using testing::ScriptedDialogs;

const QString kKey = QString::fromLatin1(kSampleRecordKey);

TEST(ScrambleBytes, RoundTripsEveryCodeAtEveryKeyPosition) {
  QByteArray bytes;
  // Each code 1 to 255 meets each of the key's eight characters.
  for (int shift = 0; shift < 8; ++shift) {
    for (int code = 1; code <= 255; ++code) bytes.append(static_cast<char>(code));
    bytes.append('x');
  }
  const QString scrambled = ScrambleBytes(bytes, kKey);
  ASSERT_EQ(scrambled.size(), bytes.size());
  for (const QChar c : scrambled) {
    ASSERT_GE(c.unicode(), 1);
    ASSERT_LE(c.unicode(), 255);
  }
  EXPECT_EQ(UnscrambleBytes(scrambled, kKey), bytes);
}

TEST(ScrambleText, FollowsTheKeyCharacterByCharacter) {
  struct Case {
    const char* what;
    QString text;
    QString key;
    QString expected;
  };
  const Case cases[] = {
      {"sum within range", QStringLiteral("a"), QStringLiteral("m"), QString(QChar(97 + 109))},
      {"sum above 255 wraps by 255", QStringLiteral("\u00ff"), QStringLiteral("m"),
       // U+00FF is C3 BF in UTF-8: 195 + 109 - 255 = 49, 191 + 109 - 255 = 45
       QStringLiteral("1-")},
      {"short key reused from its start", QStringLiteral("aaa"), QStringLiteral("ab"),
       QString(QChar(194)) + QChar(195) + QChar(194)},
      {"empty text", QString(), kKey, QString()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ScrambleText(c.text, c.key), c.expected);
    EXPECT_EQ(UnscrambleText(c.expected, c.key), c.text);
  }
}

TEST(ScrambleText, KeepsPathsInAnyScript) {
  const QString cases[] = {
      QStringLiteral("/home/\u043e\u043b\u044f/\u041e\u0442\u0447\u0451\u0442\u044b/"
                     "\u044f\u043d\u0432\u0430\u0440\u044c.csv"),
      QStringLiteral("/data/\u58f2\u4e0a/\u6771\u4eac|/data/\u5927\u962a.csv"),
      QStringLiteral("/srv/\u0645\u0628\u064a\u0639\u0627\u062a/\U0001F4CA report.csv"),
      QStringLiteral("/opt/Caf\u00e9 cr\u00e8me/\u00e9t\u00e9 \u20ac.csv"),
  };
  for (const QString& path : cases) {
    SCOPED_TRACE(path.toStdString());
    EXPECT_EQ(UnscrambleText(ScrambleText(path, kKey), kKey), path);
  }
}

TEST(ScrambleText, RefusesTextsOverTheLimit) {
  const QString at_limit(kMaxScrambleLength, QLatin1Char('a'));
  EXPECT_EQ(UnscrambleText(ScrambleText(at_limit, kKey), kKey), at_limit);
  EXPECT_THROW(ScrambleText(at_limit + QLatin1Char('a'), kKey), StepFailure);
  // Counted in bytes: 16,384 two-byte characters are 32,768 bytes.
  EXPECT_THROW(ScrambleText(QString(16384, QChar(0xe9)), kKey), StepFailure);
  EXPECT_THROW(UnscrambleText(at_limit + QLatin1Char('a'), kKey), StepFailure);
}

class SampleFilesTest : public ::testing::Test {
 protected:
  QString Sample(const char* name) const {
    return app_.Path(QStringLiteral("Samples/")) + QString::fromUtf8(name);
  }
  QString AppFolder() const { return app_.Path(); }
  void AddSample(const char* name) const {
    app_.Write(QStringLiteral("Samples/") + QString::fromUtf8(name), "a,b\r\n");
  }
  // Loads the samples, answering the question with `yes`.
  void Load(bool yes = false) {
    dialogs_.question_answer = yes;
    LoadSampleFiles(AppFolder(), list_, settings_, dialogs_, shell_);
  }

  Fixture app_;
  MemorySettings settings_;
  ScriptedDialogs dialogs_;
  RecordingShell shell_;
  FileList list_;
};

TEST_F(SampleFilesTest, RecordsTheFilesInListingOrder) {
  AddSample("sales-10.csv");
  AddSample("sales-2.csv");
  AddSample(".hidden.csv");
  app_.MakeFolder(QStringLiteral("Samples/sub"));
  RecordSampleFiles(AppFolder(), settings_);
  EXPECT_EQ(UnscrambleText(settings_.values.value(QStringLiteral("Snapshot")), kKey),
            Sample(".hidden.csv") + "|" + Sample("sales-2.csv") + "|" + Sample("sales-10.csv"));
}

TEST_F(SampleFilesTest, LoadsRecordedFilesThatStillExist) {
  AddSample("a.csv");
  AddSample("b.csv");
  AddSample("c.csv");
  RecordSampleFilesIfNeeded(AppFolder(), settings_);
  QFile::remove(Sample("b.csv"));
  AddSample("later.csv");
  RecordSampleFilesIfNeeded(AppFolder(), settings_);  // a record exists: kept as it is
  Load();
  EXPECT_EQ(list_.Entries(), (QStringList{Sample("a.csv"), Sample("c.csv")}));
}

TEST_F(SampleFilesTest, AddsEachSampleOnceAndAsksEveryTime) {
  AddSample("a.csv");
  AddSample("b.csv");
  RecordSampleFiles(AppFolder(), settings_);
  list_.Add(Sample("a.csv"));
  const QString other_case = AppFolder() + QStringLiteral("/SAMPLES/b.csv");
  list_.Add(other_case);
  Load();
  Load();
  EXPECT_EQ(list_.Entries(), (QStringList{Sample("a.csv"), other_case, Sample("b.csv")}));
  EXPECT_EQ(dialogs_.questions,
            QStringList(2, QStringLiteral("Would you like this software to open the folder where "
                                          "these sample files are stored (so that you can view "
                                          "them before working with them)?")));
}

TEST_F(SampleFilesTest, OpensTheSamplesFolderOnlyOnYes) {
  AddSample("a.csv");
  RecordSampleFiles(AppFolder(), settings_);
  Load(false);
  EXPECT_EQ(shell_.urls, QList<QUrl>());
  Load(true);
  EXPECT_EQ(shell_.urls,
            QList<QUrl>{QUrl::fromLocalFile(AppFolder() + QStringLiteral("/Samples/"))});
}

TEST_F(SampleFilesTest, RecordsAgainWhileTheFolderWasEmpty) {
  app_.MakeFolder(QStringLiteral("Samples"));
  RecordSampleFilesIfNeeded(AppFolder(), settings_);
  EXPECT_EQ(settings_.values, (QMap<QString, QString>{{QStringLiteral("Snapshot"), QString()}}));
  Load();
  EXPECT_EQ(list_.Count(), 0);
  EXPECT_EQ(dialogs_.questions.size(), 1);
  AddSample("a.csv");
  RecordSampleFilesIfNeeded(AppFolder(), settings_);
  Load();
  EXPECT_EQ(list_.Entries(), QStringList{Sample("a.csv")});
}

struct MoveCase {
  const char* name;
  bool old_file_remains;
  bool samples_at_new_place;
  bool recorded_again;
};

class SampleRecordAfterMoveTest : public SampleFilesTest,
                                  public ::testing::WithParamInterface<MoveCase> {};

// The record was made where the program was before; it now runs from AppFolder().
TEST_P(SampleRecordAfterMoveTest, IsMadeAgainOnlyWhenItNamesNoExistingFile) {
  auto old_place = std::make_unique<Fixture>();
  old_place->Write(QStringLiteral("Samples/a.csv"), "x\r\n");
  old_place->Write(QStringLiteral("Samples/b.csv"), "y\r\n");
  RecordSampleFiles(old_place->Path(), settings_);
  const QString old_record = settings_.values.value(QStringLiteral("Snapshot"));
  if (GetParam().old_file_remains) {
    QFile::remove(old_place->Path(QStringLiteral("Samples/a.csv")));
  } else {
    old_place.reset();
  }
  if (GetParam().samples_at_new_place) AddSample("a.csv");

  RecordSampleFilesIfNeeded(AppFolder(), settings_);
  if (GetParam().recorded_again) {
    Load();
    EXPECT_EQ(list_.Entries(), QStringList{Sample("a.csv")});
  } else {
    EXPECT_EQ(settings_.values.value(QStringLiteral("Snapshot")), old_record);
  }
}

const MoveCase kMoveCases[] = {
    {"MovedWithItsSamples", false, true, true},
    {"OneRecordedFileStillExists", true, true, false},
    {"NoSamplesAtTheNewPlace", false, false, false},
};

INSTANTIATE_TEST_SUITE_P(Moves, SampleRecordAfterMoveTest, ::testing::ValuesIn(kMoveCases),
                         [](const auto& row) { return std::string(row.param.name); });

TEST_F(SampleFilesTest, AddsNothingWithoutARecordOrFolder) {
  Load();
  RecordSampleFiles(AppFolder(), settings_);  // no Samples folder at all
  EXPECT_EQ(settings_.values.value(QStringLiteral("Snapshot"), QStringLiteral("unset")), QString());
  Load();
  EXPECT_EQ(list_.Count(), 0);
  EXPECT_EQ(dialogs_.questions.size(), 2);
}

TEST_F(SampleFilesTest, KeepsAppFoldersInAnyScript) {
  const Fixture root;
  const QString app =
      root.MakeFolder(QStringLiteral("\u7a0b\u5e8f \u043f\u0430\u043f\u043a\u0430"));
  root.Write(
      QStringLiteral("\u7a0b\u5e8f \u043f\u0430\u043f\u043a\u0430/Samples/\u00e9t\u00e9.csv"), "x");
  RecordSampleFiles(app, settings_);
  LoadSampleFiles(app, list_, settings_, dialogs_, shell_);
  EXPECT_EQ(list_.Entries(), QStringList{app + QStringLiteral("/Samples/\u00e9t\u00e9.csv")});
}

TEST_F(SampleFilesTest, CommandReportsAFailureAndEnds) {
  settings_.values.insert(QStringLiteral("Snapshot"),
                          QString(kMaxScrambleLength + 1, QLatin1Char('x')));
  RecordingHost host;
  LoadSampleFilesCommand(AppFolder(), list_, settings_, dialogs_, shell_, host);
  ASSERT_EQ(host.reports.size(), 1u);
  EXPECT_EQ(host.reports[0].location_tag, QString::fromLatin1(location::kLoadSamples));
  EXPECT_EQ(host.reports[0].step, 100);
  EXPECT_TRUE(dialogs_.questions.isEmpty());
}

TEST(ShippedSamples, AreBesideTheExecutables) {
  // The test runs from the folder the build puts the executables in.
  const QString bin = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath();
  MemorySettings settings;
  RecordSampleFiles(bin, settings);
  const QStringList recorded =
      UnscrambleText(settings.values.value(QStringLiteral("Snapshot")), kKey).split(u'|');
  EXPECT_GE(recorded.size(), 4);
  // One file carries a UTF-8 mark and one is UTF-16LE.
  QStringList marks;
  for (const QString& path : recorded) {
    const QByteArray head = Fixture::Read(path).left(3);
    if (head.startsWith("\xef\xbb\xbf")) marks.append(QStringLiteral("utf-8"));
    if (head.startsWith("\xff\xfe")) marks.append(QStringLiteral("utf-16le"));
  }
  marks.sort();
  EXPECT_EQ(marks, (QStringList{QStringLiteral("utf-16le"), QStringLiteral("utf-8")}));
}

}  // namespace
}  // namespace calvenor
