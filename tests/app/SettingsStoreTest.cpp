/*
 * Tests a settings store that keeps texts under keys in one file at a given path. The tests check
 * that a read gives the caller's default until the key is written, and that each write is in the
 * file when it returns and is seen by a second store on that file. They also check that awkward
 * texts come back unchanged after reopening, and that a write with nowhere to go throws
 * StepFailure. The last tests cover the default store's place under XDG_CONFIG_HOME, and the
 * boolean helpers that read and write one key against a table of stored texts.
 */
#include <gtest/gtest.h>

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
  // Each test's store file sits in a folder below the fixture's folder, so the store must create
  // the file itself when a key is first written.
  QString Path() const { return fixture_.Path(QStringLiteral("Velmora/Calvenor.conf")); }
  Fixture fixture_;
};

TEST_F(SettingsStoreTest, ReadGivesTheDefaultUntilAKeyIsWrittenThenTheTextEvenWhenEmpty) {
  SettingsStore store(Path());
  EXPECT_EQ(store.Read(QStringLiteral("Text1"), QStringLiteral("default")).toStdString(),
            "default");
  // Reading a missing key leaves the disk alone: the file appears only with the first write.
  EXPECT_FALSE(QFile::exists(Path()));
  // An empty QString is a written value, not an absence: the next read gives "" instead of the
  // default.
  store.Write(QStringLiteral("Text1"), QString());
  EXPECT_EQ(store.Read(QStringLiteral("Text1"), QStringLiteral("default")).toStdString(), "");
}

TEST_F(SettingsStoreTest, WriteIsOnDiskWhenItReturnsAndSeenByAnotherStore) {
  SettingsStore writer(Path());
  // The reader is never reopened, so each value it reads back has to come from what the writer has
  // just put in the file.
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
  // Codes 1 to 255 take in control characters, Latin-1 letters and every punctuation sign; code 0
  // is left out.
  for (char16_t code = 1; code <= 255; ++code) every_code.append(QChar(code));
  // Each text holds something a stored text format could take for syntax or escaping: commas,
  // quotes, brackets, '=' and ';', an @Variant prefix, backslashes, edge spaces and non-ASCII
  // letters.
  const QString texts[] = {QStringLiteral(" leading and trailing "),
                           QStringLiteral("a,b, c"),
                           QStringLiteral("\"quoted\" ; = [section]"),
                           QStringLiteral("@Variant(not one)"),
                           QStringLiteral("/home/ü/Données/日本/"),
                           QStringLiteral("back\\slash\\"),
                           every_code};
  {
    // The writing store is destroyed at the end of this block, so every read below comes from a
    // fresh store on the same file.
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
  // A plain file named blocker stands where the store's folder would be, so the write cannot make
  // its file and must throw instead of failing quietly.
  fixture_.Write(QStringLiteral("blocker"), "a file where the store's folder should be");
  SettingsStore store(fixture_.Path(QStringLiteral("blocker/Calvenor.conf")));
  EXPECT_THROW(store.Write(QStringLiteral("Text1"), QStringLiteral("x")), StepFailure);
}

TEST(SettingsStoreLocation, UserStoreIsVelmoraCalvenorInTheConfigFolder) {
  // The test program's configuration folder is a temporary one.
  SettingsStore store;
  EXPECT_EQ(store.FileName(),
            qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/Velmora/Calvenor.conf"));
  store.Write(QStringLiteral("Text1"), QStringLiteral("x"));
  // A second default-constructed store reads what the first one wrote, so both point at the same
  // file.
  EXPECT_EQ(SettingsStore().Read(QStringLiteral("Text1"), QString()).toStdString(), "x");
}

// One row per stored text; the name becomes the test's name.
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

// Absent keys give the default. True and False are read in any letter case. A decimal number gives
// false only when it is zero, so "-1", "0.5" and " 2 " give true and "0.0" gives false. Anything
// else throws StepFailure: "yes", "", "True " with its trailing space, nan, inf and hexadecimal.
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

// The lambda makes each row's name the test's name, e.g.
// Values/BooleanSettingTest.ReadsTrueFalseAnyCaseAndNumbers/Zero.
INSTANTIATE_TEST_SUITE_P(Values, BooleanSettingTest, ::testing::ValuesIn(kBooleanCases),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(BooleanText, WritesTrueAndFalse) {
  // BooleanText writes the capitalised words, which the table above shows ReadBooleanSetting reads
  // back.
  EXPECT_EQ(BooleanText(true).toStdString(), "True");
  EXPECT_EQ(BooleanText(false).toStdString(), "False");
}

}  // namespace
}  // namespace calvenor
