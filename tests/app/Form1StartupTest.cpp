/*
 * Checks what loading Form1 does at startup. This covers restoring radio buttons and texts from
 * the settings store and reporting values that cannot be read, filling Text2 with the desktop
 * folder, the fixed window layout and tab order, opening the home page on one draw value, and
 * recording a snapshot of the samples folder once. Each test seeds the store with Store or passes
 * its own SettingsStore through Form1Services, loads the form, and compares dialogs_.shown and
 * shell_.opened, which list every box and opened page in order. Load-time failures are formatted
 * by Error from a location, a line and a message.
 */
#include <gtest/gtest.h>

#include <QCloseEvent>
#include <QGroupBox>
#include <QHeaderView>
#include <QPushButton>
#include <QTest>
#include <QTreeView>

#include "app/CaptionProgressBar.h"
#include "app/FormFixture.h"
#include "base/ErrorReport.h"
#include "base/Failures.h"

namespace calvenor {
namespace {

using testing::FormTest;

TEST_F(FormTest, FirstStartOnEmptyStoreRestoresTheDesignChoicesAndRecordsSamples) {
  // The samples folder gets one file so the snapshot has something to record.
  fixture_.Write(QStringLiteral("app/Samples/a.csv"), "x\r\n");
  auto form = LoadForm();
  // Option1 to Option5 in order: vertical and comma-space are the defaults.
  EXPECT_EQ(Options(*form), (std::vector<bool>{true, false, true, false, false}));
  EXPECT_EQ(Find<QLineEdit>(*form, "Text1").text().toStdString(), "");
  // With nothing stored, Text2 takes the desktop folder, and that value is written to the store
  // during load.
  EXPECT_EQ(Find<QLineEdit>(*form, "Text2").text(), desktop_);
  EXPECT_EQ(Stored("Text1"), "");
  EXPECT_EQ(Stored("Text2"), desktop_.toStdString());
  // After the first start, Snapshot is both present and non-empty.
  EXPECT_NE(Stored("Snapshot"), "<absent>");
  EXPECT_NE(Stored("Snapshot"), "");
  EXPECT_EQ(form->windowTitle().toStdString(), "Calvenor");
  EXPECT_EQ(form->AppTitle().toStdString(), "Calvenor");
  EXPECT_FALSE(form->windowIcon().isNull());
  EXPECT_EQ(dialogs_.shown, std::vector<std::string>{});
  EXPECT_EQ(shell_.opened, std::vector<std::string>{});
}

TEST_F(FormTest, WindowHasItsControlsCaptionsAndPlaces) {
  auto form = LoadForm();
  // The design's 536 x 594 pixels, and the column of the CSV options beside them.
  const QWidget* column = form->findChild<QWidget*>(QStringLiteral("CsvOptionColumn"));
  ASSERT_NE(column, nullptr);
  // The column starts where the design's width ends. The form's width is the column's inclusive
  // right() plus one, plus an 8-pixel margin.
  EXPECT_EQ(column->geometry().left(), 536);
  EXPECT_EQ(form->design().size(), QSize(column->geometry().right() + 1 + 8, 594));
  EXPECT_EQ(form->size(), form->design().size());
  // Equal minimum and maximum sizes fix the window's size, and the maximize button is removed.
  EXPECT_EQ(form->minimumSize(), form->maximumSize());
  EXPECT_FALSE(form->windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
  EXPECT_TRUE(form->windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
  struct Control {
    const char* name;
    const char* caption;
    QRect geometry;
  };
  // Caption and geometry of each button in its parent's coordinates; every button is bold at 11.25
  // points.
  const Control buttons[] = {
      {"PushButton1", "Add CSV File(s)", {8, 217, 256, 27}},
      {"PushButton2", "Start Joining", {8, 524, 520, 27}},
      {"PushButton3", "Help", {8, 8, 520, 27}},
      {"PushButton4", "Add All CSV File(s) In Folder", {272, 217, 256, 27}},
      {"PushButton5", "Move Up", {472, 42, 56, 80}},
      {"PushButton6", "Clear List", {8, 251, 256, 27}},
      {"PushButton7", "Load Sample/Example Files", {272, 251, 256, 27}},
      {"PushButton8", "Move Down", {472, 130, 56, 80}},
      {"PushButton9", "...", {456, 20, 48, 23}},
  };
  for (const Control& c : buttons) {
    SCOPED_TRACE(c.name);
    auto& button = Find<QPushButton>(*form, c.name);
    EXPECT_EQ(button.text().toStdString(), c.caption);
    EXPECT_EQ(button.geometry(), c.geometry);
    EXPECT_EQ(button.font().pointSizeF(), 11.25);
    EXPECT_TRUE(button.font().bold());
  }
  // Option1 and Option2 sit in Frame1, and Option3 to Option5 in Frame2, so their positions repeat
  // within each frame.
  const Control options[] = {
      {"Option1", " Vertically append CSV files (up and down)", {16, 20, 313, 17}},
      {"Option2", " Horizontally join CSV files (left and right)", {16, 43, 289, 17}},
      {"Option3", "Comma-Space Separation", {16, 20, 195, 17}},
      {"Option4", "Comma Separation", {16, 43, 169, 17}},
      {"Option5", "Other Separation:", {16, 67, 137, 17}},
  };
  for (const Control& c : options) {
    SCOPED_TRACE(c.name);
    auto& option = Find<QRadioButton>(*form, c.name);
    EXPECT_EQ(option.text().toStdString(), c.caption);
    EXPECT_EQ(option.geometry(), c.geometry);
    EXPECT_EQ(option.font().pointSizeF(), 9.0);
  }
  // Frame2 sits inside Frame1, so its geometry is relative to Frame1.
  const Control frames[] = {
      {"Frame1", "Join Direction", {8, 282, 520, 175}},
      {"Frame2", "Horizontal Options", {32, 63, 457, 100}},
      {"Frame6", "Save Results To This Folder", {8, 462, 520, 54}},
  };
  for (const Control& c : frames) {
    SCOPED_TRACE(c.name);
    auto& frame = Find<QGroupBox>(*form, c.name);
    EXPECT_EQ(frame.title().toStdString(), c.caption);
    EXPECT_EQ(frame.geometry(), c.geometry);
  }
  EXPECT_EQ(Find<QRadioButton>(*form, "Option3").parentWidget()->objectName(), "Frame2");
  EXPECT_EQ(Find<QRadioButton>(*form, "Option1").parentWidget()->objectName(), "Frame1");
  EXPECT_EQ(Find<QLineEdit>(*form, "Text1").geometry(), QRect(144, 64, 113, 23));
  EXPECT_EQ(Find<QLineEdit>(*form, "Text2").geometry(), QRect(16, 20, 433, 23));
  auto& list = Find<QTreeView>(*form, "ListView1");
  EXPECT_EQ(list.geometry(), QRect(8, 42, 456, 169));
  // The single column is 433 pixels wide, narrower than the 456-pixel view.
  EXPECT_EQ(list.header()->sectionSize(0), 433);
  EXPECT_EQ(list.model()->headerData(0, Qt::Horizontal).toString().toStdString(), "CSV Files");
  EXPECT_EQ(list.toolTip().toStdString(),
            "Drag and drop files here. Double-click item to remove it. Move | line to right and "
            "out of window to reveal full names.");
  auto& bar = Find<CaptionProgressBar>(*form, "ProgressBar1");
  EXPECT_EQ(bar.geometry(), QRect(8, 559, 520, 27));
  EXPECT_EQ(bar.text().toStdString(), "Progress Bar");
  EXPECT_EQ(bar.Value(), 0.0);
}

TEST_F(FormTest, TabOrderFollowsTheDesign) {
  auto form = LoadForm();
  // The focusable controls in their order; frames and the bar take no focus and are skipped.
  const std::vector<std::string> expected = {
      "ListView1",   "PushButton1", "PushButton4", "PushButton6", "PushButton7", "Option4",
      "Option3",     "Option5",     "Text1",       "Option2",     "Option1",     "PushButton2",
      "PushButton3", "Text2",       "PushButton9", "PushButton5", "PushButton8"};
  std::vector<std::string> order;
  QWidget* widget = &Find<QWidget>(*form, "ListView1");
  // Takes exactly as many names as expected. Widgets with NoFocus, with no object name, or the
  // form itself sit in the focus chain but are skipped.
  for (size_t i = 0; i < expected.size(); ++i) {
    order.push_back(widget->objectName().toStdString());
    do {
      widget = widget->nextInFocusChain();
    } while (widget->focusPolicy() == Qt::NoFocus || widget->objectName().isEmpty() ||
             widget == form.get());
  }
  EXPECT_EQ(order, expected);
}

struct RestoreCase {
  const char* name;
  std::vector<std::pair<std::string, std::string>> stored;
  std::vector<bool> options;
  std::string text1;
  std::string text2;  // "<desktop>" for the desktop folder
  // Lines at which a "Type mismatch" box is expected, in the order shown.
  std::vector<int> report_lines;
};

class RestoreTest : public FormTest, public ::testing::WithParamInterface<RestoreCase> {};

TEST_P(RestoreTest, RestoresOptionsAndTextsFromTheStore) {
  const RestoreCase& c = GetParam();
  Store(c.stored);
  auto form = LoadForm();
  EXPECT_EQ(Options(*form), c.options);
  EXPECT_EQ(Find<QLineEdit>(*form, "Text1").text().toStdString(), c.text1);
  EXPECT_EQ(Find<QLineEdit>(*form, "Text2").text().toStdString(),
            c.text2 == "<desktop>" ? desktop_.toStdString() : c.text2);
  std::vector<std::string> expected_boxes;
  for (int line : c.report_lines) {
    expected_boxes.push_back(Error(location::kFormLoad, line, "Type mismatch"));
  }
  EXPECT_EQ(dialogs_.shown, expected_boxes);
}

// Rows cover a chosen Other separator, no separator, Option2 read after Option1 and winning,
// case-blind True/False, and numbers as booleans: 0 is false, and -1 or 2.5 are true. They also
// cover one-box and three-box mismatches, each skipped value keeping its default, and texts
// restored exactly as stored, empty included.
const RestoreCase kRestoreCases[] = {
    {"Option5Selected",
     {{"Option5", "True"}, {"Option3", "False"}, {"Option4", "False"}},
     {true, false, false, false, true},
     "",
     "<desktop>",
     {}},
    {"NoSeparatorSelected",
     {{"Option3", "False"}, {"Option4", "False"}, {"Option5", "False"}},
     {true, false, false, false, false},
     "",
     "<desktop>",
     {}},
    {"Option2WinsWhateverOption1Holds",
     {{"Option1", "True"}, {"Option2", "True"}},
     {false, true, true, false, false},
     "",
     "<desktop>",
     {}},
    {"LetterCaseIgnored",
     {{"Option1", "fALSE"}, {"Option2", "tRUE"}, {"Option3", "false"}, {"Option4", "TRUE"}},
     {false, true, false, true, false},
     "",
     "<desktop>",
     {}},
    {"NumbersReadAsBooleans",
     {{"Option1", "0"}, {"Option2", "-1"}, {"Option3", "0"}, {"Option5", "2.5"}},
     {false, true, false, false, true},
     "",
     "<desktop>",
     {}},
    // Selecting Option4 saves the whole group, so "Option5" reads False when its turn comes.
    {"SelectingSavesTheGroupBeforeLaterButtonsAreRead",
     {{"Option3", "True"}, {"Option4", "True"}, {"Option5", "True"}},
     {true, false, false, true, false},
     "",
     "<desktop>",
     {}},
    {"TypeMismatchReportedAtItsLine",
     {{"Option2", "yes"}},
     {true, false, true, false, false},
     "",
     "<desktop>",
     {134}},
    {"EveryMismatchReportedAndSkipped",
     {{"Option1", "on"}, {"Option4", ""}, {"Option5", "nan"}},
     {true, false, true, false, false},
     "",
     "<desktop>",
     {132, 138, 140}},
    {"TextsRestoredAsStored",
     {{"Text1", " ; "}, {"Text2", "/no/such/folder"}},
     {true, false, true, false, false},
     " ; ",
     "/no/such/folder",
     {}},
    {"EmptyTextsRestoredEmpty",
     {{"Text1", ""}, {"Text2", ""}},
     {true, false, true, false, false},
     "",
     "",
     {}},
};

// The row's name becomes the instance's test name.
INSTANTIATE_TEST_SUITE_P(Stores, RestoreTest, ::testing::ValuesIn(kRestoreCases),
                         [](const auto& row) { return std::string(row.param.name); });

TEST_F(FormTest, MissingDesktopIsReportedAndLeavesText2AsItWas) {
  Store({{"Text2", "/stored/folder/"}});
  Form1Services services = Services();
  // The desktop lookup throws. The failure is reported at load, and Text2 keeps its design text
  // "Text2" even though a folder is stored.
  services.desktop_folder = []() -> QString {
    throw StepFailure(QStringLiteral("Invalid procedure call or argument"));
  };
  auto form = LoadForm(std::move(services));
  EXPECT_EQ(Find<QLineEdit>(*form, "Text2").text().toStdString(), "Text2");
  EXPECT_EQ(dialogs_.shown, (std::vector<std::string>{Error(
                                location::kFormLoad, 142, "Invalid procedure call or argument")}));
  // The failed lookup writes nothing over the stored folder.
  EXPECT_EQ(Stored("Text2"), "/stored/folder/");
}

struct DrawCase {
  const char* name;
  int draw;
  std::vector<std::string> opened;
};

class HomePageTest : public FormTest, public ::testing::WithParamInterface<DrawCase> {};

TEST_P(HomePageTest, OpensTheHomePageOnlyOnSeven) {
  Form1Services services = Services();
  // The lambda hands the form a fixed draw value. Only 7 opens the page; 1, 6, 8 and 100 open
  // nothing.
  services.home_page_draw = [draw = GetParam().draw] { return draw; };
  auto form = LoadForm(std::move(services));
  EXPECT_EQ(shell_.opened, GetParam().opened);
}

const DrawCase kDrawCases[] = {
    {"Seven", 7, {"https://velmora.example/calvenor"}},
    {"One", 1, {}},
    {"Six", 6, {}},
    {"Eight", 8, {}},
    {"Hundred", 100, {}},
};

INSTANTIATE_TEST_SUITE_P(Draws, HomePageTest, ::testing::ValuesIn(kDrawCases),
                         [](const auto& row) { return std::string(row.param.name); });

// The snapshot taken on the first start is not retaken when the samples folder later gains a file.
TEST_F(FormTest, SampleRecordMadeOnceAndKept) {
  fixture_.Write(QStringLiteral("app/Samples/a.csv"), "x\r\n");
  LoadForm();
  const std::string first = Stored("Snapshot");
  fixture_.Write(QStringLiteral("app/Samples/b.csv"), "y\r\n");
  LoadForm();
  EXPECT_EQ(Stored("Snapshot"), first);
}

// An empty samples folder records an empty snapshot, and an empty record is taken again at the
// next start.
TEST_F(FormTest, EmptySamplesFolderLeavesTheRecordEmptyForTheNextStart) {
  fixture_.MakeFolder(QStringLiteral("app/Samples"));
  LoadForm();
  EXPECT_EQ(Stored("Snapshot"), "");
  fixture_.Write(QStringLiteral("app/Samples/a.csv"), "x\r\n");
  LoadForm();
  EXPECT_NE(Stored("Snapshot"), "");
}

// Collects what the program prints as warnings while it is alive.
class WarningLog {
 public:
  // lines_ is static because QtMessageHandler is a plain function pointer, which a capturing
  // lambda cannot convert to. Only one WarningLog should be alive at a time, and non-warning
  // messages are ignored while it is.
  WarningLog() {
    lines_ = &lines;
    previous_ =
        qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
          if (type == QtWarningMsg) lines_->push_back(text.toStdString());
        });
  }
  // The previous handler is put back before lines_ is cleared, so the handler never writes through
  // a null pointer.
  ~WarningLog() {
    qInstallMessageHandler(previous_);
    lines_ = nullptr;
  }
  std::vector<std::string> lines;

 private:
  static inline std::vector<std::string>* lines_ = nullptr;
  QtMessageHandler previous_;
};

TEST_F(FormTest, StoreThatCannotBeWrittenReportsBothTriesOfTheSampleRecord) {
  fixture_.Write(QStringLiteral("app/Samples/a.csv"), "x\r\n");
  // A plain file where the store's folder should be means the store cannot be written.
  fixture_.Write(QStringLiteral("blocked"), "a file where the store's folder should be");
  SettingsStore blocked(fixture_.Path(QStringLiteral("blocked/Calvenor.conf")));
  Form1Services services = Services();
  services.settings = &blocked;
  auto form = LoadForm(std::move(services));
  const std::string cannot_write =
      "Cannot write the setting \"Snapshot\" to " +
      fixture_.Path(QStringLiteral("blocked/Calvenor.conf")).toStdString() +
      ": the file or its folder cannot be written";
  // Snapshot writing is tried twice at load, and each failure gets its own box at its own line.
  EXPECT_EQ(dialogs_.shown,
            (std::vector<std::string>{Error(location::kFormLoad, 110, cannot_write.c_str()),
                                      Error(location::kFormLoad, 126, cannot_write.c_str())}));
  // Reading still restores the defaults even though writing fails.
  EXPECT_EQ(Options(*form), (std::vector<bool>{true, false, true, false, false}));
}

TEST_F(FormTest, DamagedStoreIsReportedOnceAtStartAndLaterChangesAreSavedQuietly) {
  fixture_.Write(QStringLiteral("app/Samples/a.csv"), "x\r\n");
  // A garbage line and an unclosed section follow a readable Option2=True.
  fixture_.Write(QStringLiteral("damaged/Calvenor.conf"),
                 "[General]\nOption2=True\n\x01\x02 no equals sign\n[broken\n");
  SettingsStore damaged(fixture_.Path(QStringLiteral("damaged/Calvenor.conf")));
  const auto stored = [&](const char* key) {
    return damaged.Read(QString::fromLatin1(key), QStringLiteral("<absent>")).toStdString();
  };
  Form1Services services = Services();
  services.settings = &damaged;
  // The log is installed before LoadForm so that warnings raised during load are also caught.
  WarningLog warnings;
  auto form = LoadForm(std::move(services));
  ASSERT_EQ(dialogs_.shown.size(), 1u);
  EXPECT_EQ(dialogs_.shown[0].rfind("ErrorBox: The settings file ", 0), 0u) << dialogs_.shown[0];
  EXPECT_NE(dialogs_.shown[0].find("at line 110"), std::string::npos);
  // What could be read is restored, and the sample record is still taken.
  EXPECT_EQ(Options(*form), (std::vector<bool>{false, true, true, false, false}));
  EXPECT_NE(stored("Snapshot"), "<absent>");
  Find<QRadioButton>(*form, "Option4").click();
  EXPECT_EQ(stored("Option4"), "True");
  // Typing a separator chooses Other Separation, which is stored as a click would store it.
  QTest::keyClicks(&Find<QLineEdit>(*form, "Text1"), QStringLiteral(";"));
  // Writing to the damaged store after load raises no Qt warnings.
  EXPECT_EQ(warnings.lines, std::vector<std::string>{});
  EXPECT_EQ(stored("Option4"), "False");
  EXPECT_EQ(stored("Option5"), "True");
  EXPECT_EQ(stored("Text1"), ";");
  // No box beyond the one at load.
  EXPECT_EQ(dialogs_.shown.size(), 1u);
}

}  // namespace
}  // namespace calvenor
