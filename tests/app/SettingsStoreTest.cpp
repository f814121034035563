#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "app/SettingsStore.h"
#include "base/ErrorReport.h"
#include "base/Failures.h"
#include "support/TestSupport.h"

namespace calvenor {
namespace {

using testing::Fixture;

class SettingsStoreTest : public ::testing::Test {
 protected:
  QString Path() const { return fixture_.Path(QStringLiteral("Velmora/Calvenor.conf")); }
  Fixture fixture_;
};

TEST_F(SettingsStoreTest, ReadGivesTheDefaultUntilAKeyIsWrittenThenTheTextEvenWhenEmpty) {
  SettingsStore store(Path());
  EXPECT_EQ(store.Read(QStringLiteral("Text1"), QStringLiteral("default")).toStdString(),
            "default");
  EXPECT_FALSE(QFile::exists(Path()));
  store.Write(QStringLiteral("Text1"), QString());
  EXPECT_EQ(store.Read(QStringLiteral("Text1"), QStringLiteral("default")).toStdString(), "");
}

TEST_F(SettingsStoreTest, WriteIsOnDiskWhenItReturnsAndSeenByAnotherStore) {
  SettingsStore writer(Path());
  SettingsStore reader(Path());
  EXPECT_EQ(reader.Read(QStringLiteral("Option5"), QStringLiteral("0")).toStdString(), "0");
  writer.Write(QStringLiteral("Option5"), QStringLiteral("True"));
  EXPECT_TRUE(QFile::exists(Path()));
  EXPECT_EQ(reader.Read(QStringLiteral("Option5"), QStringLiteral("0")).toStdString(), "True");
  writer.Write(QStringLiteral("Option5"), QStringLiteral("False"));
  EXPECT_EQ(reader.Read(QStringLiteral("Option5"), QStringLiteral("0")).toStdString(), "False");
}

TEST_F(SettingsStoreTest, TextsComeBackUnchanged) {
  QString every_code;
  for (char16_t code = 1; code <= 255; ++code) every_code.append(QChar(code));
  const QString texts[] = {QStringLiteral(" leading and trailing "),
                           QStringLiteral("a,b, c"),
                           QStringLiteral("\"quoted\" ; = [section]"),
                           QStringLiteral("@Variant(not one)"),
                           QStringLiteral("/home/ü/Données/日本/"),
                           QStringLiteral("back\\slash\\"),
                           every_code};
  {
    SettingsStore store(Path());
    int i = 0;
    for (const QString& text : texts) store.Write(QStringLiteral("Key%1").arg(i++), text);
  }
  SettingsStore reopened(Path());
  int i = 0;
  for (const QString& text : texts) {
    EXPECT_EQ(reopened.Read(QStringLiteral("Key%1").arg(i++), QString()), text) << i;
  }
}

TEST_F(SettingsStoreTest, WriteThatCannotReachTheDiskThrows) {
  fixture_.Write(QStringLiteral("blocker"), "a file where the store's folder should be");
  SettingsStore store(fixture_.Path(QStringLiteral("blocker/Calvenor.conf")));
  EXPECT_THROW(store.Write(QStringLiteral("Text1"), QStringLiteral("x")), StepFailure);
}

TEST_F(SettingsStoreTest, FailedWriteLeavesTheOldValueAndTheStoreWorksAgainOnceWritable) {
  const QString folder = fixture_.MakeFolder(QStringLiteral("store"));
  const QString path = folder + QStringLiteral("/Calvenor.conf");
  SettingsStore store(path);
  store.Write(QStringLiteral("Snapshot"), QStringLiteral("first"));
  // The store's folder becomes a file: nothing can be written there.
  ASSERT_TRUE(QDir(folder).removeRecursively());
  fixture_.Write(QStringLiteral("store"), "a file where the store's folder was");
  EXPECT_THROW(store.Write(QStringLiteral("Snapshot"), QStringLiteral("second")), StepFailure);
  EXPECT_THROW(store.Write(QStringLiteral("Text1"), QStringLiteral("typed")), StepFailure);
  // Reads give what is really stored, not what could not be written.
  EXPECT_EQ(store.Read(QStringLiteral("Snapshot"), QString()).toStdString(), "first");
  EXPECT_EQ(store.Read(QStringLiteral("Text1"), QStringLiteral("<absent>")).toStdString(),
            "<absent>");
  EXPECT_THROW(store.Write(QStringLiteral("Text1"), QStringLiteral("typed")), StepFailure);
  // The folder is back: the next write goes through and says nothing.
  ASSERT_TRUE(QFile::remove(folder));
  ASSERT_TRUE(QDir().mkpath(folder));
  EXPECT_NO_THROW(store.Write(QStringLiteral("Text1"), QStringLiteral("again")));
  EXPECT_NO_THROW(store.Write(QStringLiteral("Text2"), QStringLiteral("/out/")));
  SettingsStore reopened(path);
  EXPECT_EQ(reopened.Read(QStringLiteral("Text1"), QString()).toStdString(), "again");
  EXPECT_EQ(reopened.Read(QStringLiteral("Text2"), QString()).toStdString(), "/out/");
}

struct DamageCase {
  const char* name;
  const char* contents;  // text that QSettings cannot parse, around settings that it can
};

class DamagedStoreTest : public SettingsStoreTest,
                         public ::testing::WithParamInterface<DamageCase> {};

TEST_P(DamagedStoreTest, DamageIsReportedByTheFirstReadOnlyAndWritesSucceedQuietly) {
  fixture_.Write(QStringLiteral("Velmora/Calvenor.conf"), GetParam().contents);
  SettingsStore store(Path());
  try {
    store.Read(QStringLiteral("Snapshot"), QString());
    ADD_FAILURE() << "the damaged file was not reported";
  } catch (const StepFailure& failure) {
    EXPECT_EQ(QString::fromUtf8(failure.what()),
              QStringLiteral("The settings file %1 holds text that cannot be read; the settings "
                             "that could be read are used, and the file is written anew at the "
                             "next change")
                  .arg(Path()));
  }
  EXPECT_EQ(store.Read(QStringLiteral("Option2"), QString()).toStdString(), "True");
  for (int i = 0; i < 3; ++i) {
    EXPECT_NO_THROW(store.Write(QStringLiteral("Text1"), QStringLiteral("v%1").arg(i)));
  }
  EXPECT_NO_THROW(store.Read(QStringLiteral("Text1"), QString()));
  SettingsStore reopened(Path());
  EXPECT_EQ(reopened.Read(QStringLiteral("Text1"), QString()).toStdString(), "v2");
  EXPECT_EQ(reopened.Read(QStringLiteral("Option2"), QString()).toStdString(), "True");
}

const DamageCase kDamageCases[] = {
    // Qt reads section headers at once and the lines under them only when a key is looked up.
    {"BrokenSectionHeader", "[General]\nOption2=True\n[broken\n"},
    {"BadLineInASection", "[General]\nOption2=True\n\x01\x02 not a setting\n"},
};

INSTANTIATE_TEST_SUITE_P(Files, DamagedStoreTest, ::testing::ValuesIn(kDamageCases),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(SettingsStoreLocation, UserStoreIsVelmoraCalvenorInTheConfigFolder) {
  // The test program's configuration folder is a temporary one.
  SettingsStore store;
  EXPECT_EQ(store.FileName(),
            qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/Velmora/Calvenor.conf"));
  store.Write(QStringLiteral("Text1"), QStringLiteral("x"));
  EXPECT_EQ(SettingsStore().Read(QStringLiteral("Text1"), QString()).toStdString(), "x");
}

struct BooleanCase {
  const char* name;
  const char* stored;  // nullptr: the key is absent
  bool default_value;
  int expected;  // 0 or 1; -1 for a type mismatch
};

class BooleanSettingTest : public ::testing::TestWithParam<BooleanCase> {};

TEST_P(BooleanSettingTest, ReadsTrueFalseAnyCaseAndNumbers) {
  Fixture fixture;
  SettingsStore store(fixture.Path(QStringLiteral("store.conf")));
  const BooleanCase& c = GetParam();
  if (c.stored != nullptr) store.Write(QStringLiteral("Option1"), QString::fromUtf8(c.stored));
  if (c.expected < 0) {
    EXPECT_THROW(ReadBooleanSetting(store, QStringLiteral("Option1"), c.default_value),
                 StepFailure);
  } else {
    EXPECT_EQ(ReadBooleanSetting(store, QStringLiteral("Option1"), c.default_value),
              c.expected == 1);
  }
}

const BooleanCase kBooleanCases[] = {
    {"AbsentDefaultTrue", nullptr, true, 1},
    {"AbsentDefaultFalse", nullptr, false, 0},
    {"True", "True", false, 1},
    {"False", "False", true, 0},
    {"LowerCaseFalse", "false", true, 0},
    {"UpperCaseTrue", "TRUE", false, 1},
    {"Zero", "0", true, 0},
    {"One", "1", false, 1},
    {"MinusOne", "-1", false, 1},
    {"Fraction", "0.5", false, 1},
    {"ZeroPointZero", "0.0", true, 0},
    {"SpacedNumber", " 2 ", false, 1},
    {"Yes", "yes", false, -1},
    {"Empty", "", false, -1},
    {"TrueWithSpace", "True ", false, -1},
    {"NotANumber", "nan", false, -1},
    {"Infinity", "inf", false, -1},
    {"Hexadecimal", "0x1", false, -1},
};

INSTANTIATE_TEST_SUITE_P(Values, BooleanSettingTest, ::testing::ValuesIn(kBooleanCases),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(BooleanText, WritesTrueAndFalse) {
  EXPECT_EQ(BooleanText(true).toStdString(), "True");
  EXPECT_EQ(BooleanText(false).toStdString(), "False");
}

}  // namespace
}  // namespace calvenor
