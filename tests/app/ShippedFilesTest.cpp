#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QMouseEvent>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <string>
#include <vector>

#include "app/AppFolder.h"
#include "app/AppIcon.h"
#include "app/FormFixture.h"
#include "app/SettingsStore.h"
#include "commands/SampleFiles.h"
#include "support/TestSupport.h"

namespace calvenor {
namespace {

using testing::Fixture;
using testing::FormTest;
using testing::ShipBesideProgram;
using testing::WaitUntil;

// A layout of shipped files under a fixture: the executable's folder "prefix/bin", the
// installed data folder "prefix/share/calvenor" and a user data folder "user".
struct AppFolderCase {
  const char* name;
  std::vector<const char*> files;
  const char* expected;
};

class AppFolderTest : public ::testing::TestWithParam<AppFolderCase> {};

TEST_P(AppFolderTest, TakesTheFirstFolderThatHoldsAShippedFile) {
  const Fixture fixture;
  const QString bin = fixture.MakeFolder(QStringLiteral("prefix/bin"));
  for (const char* file : GetParam().files) fixture.Write(QString::fromLatin1(file), "x");
  const QStringList installed = InstalledDataFolders(bin);
  ASSERT_EQ(installed.first(), fixture.Path(QStringLiteral("prefix/share/calvenor")));
  EXPECT_EQ(FindAppFolder(bin, {installed.first(), fixture.Path(QStringLiteral("user"))}),
            fixture.Path(QString::fromLatin1(GetParam().expected)));
}

const AppFolderCase kAppFolderCases[] = {
    {"BuildTreeOrPortableCopy",
     {"prefix/bin/Samples/a.csv", "prefix/share/calvenor/Samples/a.csv"},
     "prefix/bin"},
    {"PortableCopyWithOnlyTheSkin", {"prefix/bin/x/o.cjs"}, "prefix/bin"},
    {"PortableCopyWithOnlyAPointer",
     {"prefix/bin/drag.ico", "prefix/share/calvenor/HAND-M.CUR"},
     "prefix/bin"},
    {"Installed",
     {"prefix/bin/readme.txt", "prefix/share/calvenor/Samples/a.csv",
      "prefix/share/calvenor/HAND-M.CUR"},
     "prefix/share/calvenor"},
    {"InstalledBeforeUserData",
     {"prefix/share/calvenor/x/o.cjs", "user/Samples/a.csv"},
     "prefix/share/calvenor"},
    {"UserData", {"user/HAND-M.CUR"}, "user"},
    {"NothingShippedAnywhere", {"prefix/share/calvenor/other.txt"}, "prefix/bin"},
};

INSTANTIATE_TEST_SUITE_P(Layouts, AppFolderTest, ::testing::ValuesIn(kAppFolderCases),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(InstalledDataFolders, EndWithThePlatformsApplicationDataFolders) {
  const QStringList folders = InstalledDataFolders(QStringLiteral("/opt/calvenor/bin"));
  EXPECT_EQ(folders.first(), QStringLiteral("/opt/calvenor/share/calvenor"));
  EXPECT_EQ(folders.mid(1), QStandardPaths::standardLocations(QStandardPaths::AppDataLocation));
}

// The window of an installed copy: the executable in bin/, its files in share/calvenor/.
TEST_F(FormTest, InstalledWindowFindsItsSkinPointersAndSamples) {
  const QString bin = fixture_.MakeFolder(QStringLiteral("usr/bin"));
  const QString data = fixture_.Path(QStringLiteral("usr/share/calvenor"));
  for (const char* name : {"x/o.cjs", "HAND-M.CUR", "drag.ico"}) {
    ShipBesideProgram(QString::fromLatin1(name), data);
  }
  const QString sample =
      fixture_.Write(QStringLiteral("usr/share/calvenor/Samples/sales.csv"), "a,b\r\n");
  Form1Services services = Services();
  services.app_folder = FindAppFolder(bin, InstalledDataFolders(bin));
  auto form = LoadForm(std::move(services));

  EXPECT_FALSE(form->styleSheet().isEmpty());
  auto& button = Find<QPushButton>(*form, "PushButton7");
  QMouseEvent move(QEvent::MouseMove, QPoint(5, 5), button.mapToGlobal(QPoint(5, 5)), Qt::NoButton,
                   Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(&button, &move);
  EXPECT_EQ(form->cursor().shape(), Qt::BitmapCursor);
  button.click();
  EXPECT_EQ(Entries(*form), std::vector<std::string>{sample.toStdString()});
  EXPECT_EQ(dialogs_.shown.size(), 1u);  // the question about opening the samples folder
}

// Run by tests/install/install_test.sh, with CALVENOR_INSTALLED_ROOT naming an installed
// prefix: the installed window, started offscreen with a settings store and a home folder of
// its own (without a Desktop folder), records the installed samples and offers the home folder.
// Skin and pointers are found in the same folder as the samples: one rule decides for all.
TEST(InstalledProgram, WindowRecordsTheInstalledSamplesAndOffersTheHomeFolder) {
  const QString root = qEnvironmentVariable("CALVENOR_INSTALLED_ROOT");
  if (root.isEmpty()) GTEST_SKIP() << "runs from tests/install/install_test.sh";
  const Fixture fixture;
  const QString config = fixture.MakeFolder(QStringLiteral("config"));
  const QString home = fixture.MakeFolder(QStringLiteral("home"));
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QStringLiteral("XDG_CONFIG_HOME"), config);
  environment.insert(QStringLiteral("HOME"), home);
  environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  QProcess window;
  window.setProcessEnvironment(environment);
  window.start(root + QStringLiteral("/bin/calvenor"), {});
  ASSERT_TRUE(window.waitForStarted());
  const QString store_path = config + QStringLiteral("/Velmora/Calvenor.conf");
  const QString absent = QStringLiteral("<absent>");
  // "Text2" is the last setting the start-up writes.
  const bool started = WaitUntil(
      [&] { return SettingsStore(store_path).Read(QStringLiteral("Text2"), absent) != absent; });
  window.kill();
  window.waitForFinished();
  ASSERT_TRUE(started) << window.readAllStandardError().toStdString();

  SettingsStore store(store_path);
  const QString samples = root + QStringLiteral("/share/calvenor/Samples/");
  QStringList expected;
  for (const QString& name : QDir(samples).entryList(QDir::Files)) expected.append(samples + name);
  QStringList recorded = UnscrambleText(store.Read(QStringLiteral("Snapshot"), {}),
                                        QString::fromLatin1(kSampleRecordKey))
                             .split(QLatin1Char('|'));
  recorded.sort();
  ASSERT_FALSE(expected.isEmpty());
  EXPECT_EQ(recorded, expected);
  EXPECT_EQ(store.Read(QStringLiteral("Text2"), {}), home + QLatin1Char('/'));
}

TEST(AppIcon, HoldsEveryShippedSize) {
  const QIcon icon = AppIcon();
  for (int side : kAppIconSizes) {
    SCOPED_TRACE(side);
    const QImage image = icon.pixmap(side, side).toImage();
    EXPECT_EQ(image.size(), QSize(side, side));
    // The tile fills the middle; the rounded corners are see-through.
    EXPECT_EQ(image.pixelColor(side / 2, side / 2).alpha(), 255);
    EXPECT_EQ(image.pixelColor(0, 0).alpha(), 0);
  }
}

}  // namespace
}  // namespace calvenor
