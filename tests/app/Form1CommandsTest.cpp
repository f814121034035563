/*
 * Drives the main window through its commands and checks what each one stores, shows and changes.
 * The tests cover option clicks and text keystrokes, which are stored and reloaded by a second
 * window, and the placement saved on close. They also cover list editing by key, double click,
 * buttons and drag, and adding by drop, file dialog, folder walk and samples. Dialogs and the
 * shell are fakes: they answer from queued scripts and record each box in order, so a test checks
 * both the result and the exact texts shown. The last tests check pointers and skin colours, using
 * files copied beside the program.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QMimeData>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QStyleOptionSlider>
#include <QTest>
#include <QUrl>

#include "app/FileListView.h"
#include "app/FormFixture.h"

namespace calvenor {
namespace {

using testing::FormTest;
using testing::ShipBesideProgram;
using testing::WaitUntil;

// The clicks are done in order. The stored values are Option1 to Option5 as "True", "False" or
// "<absent>", and the options are the checked states expected both then and after a restart.
struct OptionSaveCase {
  const char* name;
  std::vector<const char*> clicks;
  std::vector<std::string> stored;  // "Option1" to "Option5"
  std::vector<bool> options;
};

class OptionSaveTest : public FormTest, public ::testing::WithParamInterface<OptionSaveCase> {};

// The block ends the first window before its stored values are read and a second window is loaded
// from them.
TEST_P(OptionSaveTest, ClickSavesItsGroupAndRestartRestoresIt) {
  const OptionSaveCase& c = GetParam();
  {
    auto form = LoadForm();
    for (const char* name : c.clicks) Find<QRadioButton>(*form, name).click();
    EXPECT_EQ(Options(*form), c.options);
  }
  EXPECT_EQ((std::vector<std::string>{Stored("Option1"), Stored("Option2"), Stored("Option3"),
                                      Stored("Option4"), Stored("Option5")}),
            c.stored);
  auto restarted = LoadForm();
  EXPECT_EQ(Options(*restarted), c.options);
}

// Option1 and Option2 form one group and Option3 to Option5 another. A click stores only its own
// group, so the other group stays absent. In BothGroups, the last click, Option3, sets that group
// back to True, False, False.
const OptionSaveCase kOptionSaveCases[] = {
    {"Horizontal",
     {"Option2"},
     {"False", "True", "<absent>", "<absent>", "<absent>"},
     {false, true, true, false, false}},
    {"BackToVertical",
     {"Option2", "Option1"},
     {"True", "False", "<absent>", "<absent>", "<absent>"},
     {true, false, true, false, false}},
    {"Comma",
     {"Option4"},
     {"<absent>", "<absent>", "False", "True", "False"},
     {true, false, false, true, false}},
    {"OtherSeparator",
     {"Option5"},
     {"<absent>", "<absent>", "False", "False", "True"},
     {true, false, false, false, true}},
    {"BothGroups",
     {"Option2", "Option5", "Option3"},
     {"False", "True", "True", "False", "False"},
     {false, true, true, false, false}},
};

INSTANTIATE_TEST_SUITE_P(Clicks, OptionSaveTest, ::testing::ValuesIn(kOptionSaveCases),
                         [](const auto& row) { return std::string(row.param.name); });

// The value is stored after each key: "a", then "a;", then "a;b". Three backspaces empty it, and
// the empty value must come back empty on restart.
TEST_F(FormTest, EveryKeystrokeInText1IsStoredAndEmptyIsRestoredEmpty) {
  {
    auto form = LoadForm();
    auto& text1 = Find<QLineEdit>(*form, "Text1");
    std::vector<std::string> after_each_key;
    for (const char key : std::string("a;b")) {
      QTest::keyClicks(&text1, QString(QLatin1Char(key)));
      after_each_key.push_back(Stored("Text1"));
    }
    EXPECT_EQ(after_each_key, (std::vector<std::string>{"a", "a;", "a;b"}));
    for (int i = 0; i < 3; ++i) QTest::keyClick(&text1, Qt::Key_Backspace);
    EXPECT_EQ(Stored("Text1"), "");
  }
  Store({{"Text2", "/elsewhere/"}});
  auto restarted = LoadForm();
  EXPECT_EQ(Find<QLineEdit>(*restarted, "Text1").text().toStdString(), "");
}

// Text2 is stored as typed. The leading and trailing spaces are kept, and a folder that does not
// exist is stored too.
TEST_F(FormTest, Text2IsStoredUnchangedOnEveryChange) {
  auto form = LoadForm();
  auto& text2 = Find<QLineEdit>(*form, "Text2");
  text2.clear();
  EXPECT_EQ(Stored("Text2"), "");
  QTest::keyClicks(&text2, QStringLiteral(" /no such/ "));
  EXPECT_EQ(Stored("Text2"), " /no such/ ");
}

// Lines are broken with \r\n. The version is the CALVENOR_VERSION macro, joined to the literal
// when the test is compiled.
TEST_F(FormTest, HelpShowsItsMessage) {
  auto form = LoadForm();
  Find<QPushButton>(*form, "PushButton3").click();
  // The message, then the keyboard shortcuts, then the version.
  EXPECT_EQ(dialogs_.shown,
            std::vector<std::string>{
                "Message: Horizontal joins take much longer than vertical joins. Please be "
                "patient.\r\n\r\nKeyboard shortcuts:\r\nF1: Help\r\nCtrl+O: Add CSV File(s)\r\n"
                "Ctrl+Shift+O: Add All CSV File(s) In Folder\r\nCtrl+Return: Start Joining\r\n"
                "Ctrl+Up: Move Up\r\nCtrl+Down: Move Down\r\nDelete: remove the selected file "
                "from the list\r\nCtrl+Z: undo the last change to the list\r\nCtrl+Shift+Z: "
                "redo it\r\nCtrl+Q: quit\r\nEnter or Space: press the button that has the "
                "focus\r\n\r\nCalvenor version " CALVENOR_VERSION});
}

// The expected values are the frame geometry in pixels times 15. For example, a frame x of 100
// must be stored as "1500".
TEST_F(FormTest, ClosingSavesThePlacementInTwips) {
  auto form = LoadForm();
  form->ShowCentred();
  const QRect frame = form->frameGeometry();
  form->close();
  EXPECT_EQ(
      (std::vector<std::string>{Stored("Left"), Stored("Top"), Stored("Width"), Stored("Height")}),
      (std::vector<std::string>{std::to_string(frame.x() * 15), std::to_string(frame.y() * 15),
                                std::to_string(frame.width() * 15),
                                std::to_string(frame.height() * 15)}));
}

// A minimised window stores none of the four placement keys.
TEST_F(FormTest, ClosingWhileMinimisedSavesNoPlacement) {
  auto form = LoadForm();
  form->ShowCentred();
  form->setWindowState(Qt::WindowMinimized);
  form->close();
  EXPECT_EQ(
      (std::vector<std::string>{Stored("Left"), Stored("Top"), Stored("Width"), Stored("Height")}),
      std::vector<std::string>(4, "<absent>"));
}

// The window's list, shown, with entries A to D.
class ListTest : public FormTest {
 protected:
  // Every ListTest starts with a shown window whose list holds A, B, C and D as entries 1 to 4.
  void SetUp() override {
    form_ = LoadForm();
    for (const char* text : {"A", "B", "C", "D"}) form_->file_list().Add(QString::fromLatin1(text));
    form_->ShowCentred();
  }
  FileListView& List() { return Find<FileListView>(*form_, "ListView1"); }
  QPoint Centre(int entry) { return EntryCentre(List(), entry); }
  void Mouse(QEvent::Type type, QPoint point, Qt::MouseButtons buttons) {
    SendMouse(List(), type, point, buttons);
  }
  std::unique_ptr<Form1> form_;
};

struct KeyCase {
  const char* name;
  Qt::Key key;
  Qt::KeyboardModifiers modifiers;
  std::vector<std::string> entries;
};

class DeleteKeyTest : public ListTest, public ::testing::WithParamInterface<KeyCase> {};

// Select(2) makes B current. Delete removes it with any modifiers, while Backspace or a letter
// leave all four entries.
TEST_P(DeleteKeyTest, DeleteRemovesTheCurrentEntryWhateverTheModifiers) {
  List().Select(2);
  QTest::keyClick(&List(), GetParam().key, GetParam().modifiers);
  EXPECT_EQ(Entries(*form_), GetParam().entries);
}

const KeyCase kKeyCases[] = {
    {"Delete", Qt::Key_Delete, Qt::NoModifier, {"A", "C", "D"}},
    {"ShiftDelete", Qt::Key_Delete, Qt::ShiftModifier, {"A", "C", "D"}},
    {"ControlDelete", Qt::Key_Delete, Qt::ControlModifier, {"A", "C", "D"}},
    {"ControlAltDelete", Qt::Key_Delete, Qt::ControlModifier | Qt::AltModifier, {"A", "C", "D"}},
    {"BackspaceDoesNothing", Qt::Key_Backspace, Qt::NoModifier, {"A", "B", "C", "D"}},
    {"LetterDoesNothing", Qt::Key_X, Qt::NoModifier, {"A", "B", "C", "D"}},
};

INSTANTIATE_TEST_SUITE_P(Keys, DeleteKeyTest, ::testing::ValuesIn(kKeyCases),
                         [](const auto& row) { return std::string(row.param.name); });

TEST_F(ListTest, DoubleClickRemovesTheEntry) {
  // A double click on entry 3 removes C.
  QTest::mouseDClick(List().viewport(), Qt::LeftButton, Qt::NoModifier, Centre(3));
  EXPECT_EQ(Entries(*form_), (std::vector<std::string>{"A", "B", "D"}));
}

// Entries count from 1. PushButton5 moves C up past B, and the current index follows it to 2. Two
// clicks on PushButton8 move C down to the end, index 4. PushButton6 then empties the list without
// showing any box.
TEST_F(ListTest, ButtonsMoveAndClear) {
  List().Select(3);
  Find<QPushButton>(*form_, "PushButton5").click();
  EXPECT_EQ(Entries(*form_), (std::vector<std::string>{"A", "C", "B", "D"}));
  EXPECT_EQ(List().CurrentIndex(), 2);
  Find<QPushButton>(*form_, "PushButton8").click();
  Find<QPushButton>(*form_, "PushButton8").click();
  EXPECT_EQ(Entries(*form_), (std::vector<std::string>{"A", "B", "D", "C"}));
  EXPECT_EQ(List().CurrentIndex(), 4);
  Find<QPushButton>(*form_, "PushButton6").click();
  EXPECT_EQ(Entries(*form_), std::vector<std::string>{});
  EXPECT_EQ(dialogs_.shown, std::vector<std::string>{});
}

// With drag.ico beside the program, a press shows a bitmap pointer. Releasing over entry 4 swaps A
// and D only, leaving B and C in place, and D's old slot becomes current. After the release, the
// viewport no longer has its own cursor set.
TEST_F(ListTest, DraggingSwapsWithTheEntryUnderThePointer) {
  ShipBesideProgram(QStringLiteral("drag.ico"), app_folder_);
  Mouse(QEvent::MouseButtonPress, Centre(1), Qt::LeftButton);
  EXPECT_EQ(List().viewport()->cursor().shape(), Qt::BitmapCursor);
  Mouse(QEvent::MouseMove, Centre(4), Qt::LeftButton);
  Mouse(QEvent::MouseButtonRelease, Centre(4), Qt::NoButton);
  EXPECT_EQ(Entries(*form_), (std::vector<std::string>{"D", "B", "C", "A"}));
  EXPECT_EQ(List().CurrentIndex(), 4);
  EXPECT_FALSE(List().viewport()->testAttribute(Qt::WA_SetCursor));
  // Moves after the release change nothing.
  Mouse(QEvent::MouseMove, Centre(2), Qt::NoButton);
  EXPECT_EQ(Entries(*form_), (std::vector<std::string>{"D", "B", "C", "A"}));
}

// Without drag.ico the pointer stays the arrow, and the drag still swaps B and C.
TEST_F(ListTest, DragPointerFallsBackToTheArrowWithoutItsFile) {
  Mouse(QEvent::MouseButtonPress, Centre(2), Qt::LeftButton);
  EXPECT_EQ(List().viewport()->cursor().shape(), Qt::ArrowCursor);
  Mouse(QEvent::MouseMove, Centre(3), Qt::LeftButton);
  Mouse(QEvent::MouseButtonRelease, Centre(3), Qt::NoButton);
  EXPECT_EQ(Entries(*form_), (std::vector<std::string>{"A", "C", "B", "D"}));
}

// Sends a drag of `data` over the list and, when accepted, drops it; true when accepted.
bool DragAndDrop(FileListView& list, QMimeData& data) {
  // Move and drop are sent only after the enter event is accepted. The result is whether the drop
  // was accepted.
  const QPoint point(10, 10);
  QDragEnterEvent enter(point, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(list.viewport(), &enter);
  if (!enter.isAccepted()) return false;
  QDragMoveEvent move(point, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(list.viewport(), &move);
  QDropEvent drop(point, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(list.viewport(), &drop);
  return drop.isAccepted();
}

// Dropped items are added in drop order: the report twice, since a duplicate stays. The folder
// becomes its .csv files, including those in the subfolder, but not the file whose name starts
// with '~'. The walk's entries are only checked once WorkPending turns false.
TEST_F(FormTest, DroppedFilesAndFoldersAreAddedInDroppedOrder) {
  const QString folder = fixture_.MakeFolder(QStringLiteral("drop/A"));
  fixture_.Write(QStringLiteral("drop/A/a.csv"), "a");
  fixture_.Write(QStringLiteral("drop/A/~lock.csv"), "l");
  fixture_.Write(QStringLiteral("drop/A/Sub/b.csv"), "b");
  const QString report = fixture_.Write(QStringLiteral("drop/report.xlsx"), "x");
  auto form = LoadForm();
  form->file_list().Add(QStringLiteral("first"));
  QMimeData data;
  data.setUrls(
      {QUrl::fromLocalFile(report), QUrl::fromLocalFile(folder), QUrl::fromLocalFile(report)});
  ASSERT_TRUE(DragAndDrop(Find<FileListView>(*form, "ListView1"), data));
  ASSERT_TRUE(WaitUntil([&] { return !form->WorkPending(); }));
  EXPECT_EQ(Entries(*form), (std::vector<std::string>{
                                "first", report.toStdString(), (folder + "/a.csv").toStdString(),
                                (folder + "/Sub/b.csv").toStdString(), report.toStdString()}));
  EXPECT_FALSE(form->Busy());
}

// A drag of plain text carries no file list, and a web URL is not a local file, so both are
// refused and nothing is added.
TEST_F(FormTest, DragWithoutAFileListIsRefused) {
  auto form = LoadForm();
  QMimeData data;
  data.setText(QStringLiteral("/some/path.csv"));
  EXPECT_FALSE(DragAndDrop(Find<FileListView>(*form, "ListView1"), data));
  QMimeData web;
  web.setUrls({QUrl(QStringLiteral("https://velmora.example/a.csv"))});
  EXPECT_FALSE(DragAndDrop(Find<FileListView>(*form, "ListView1"), web));
  EXPECT_EQ(Entries(*form), std::vector<std::string>{});
}

// The four answers are one path; a folder followed by two names, separated by NUL characters,
// where each name is joined to the folder in the given order; an empty answer, which adds nothing;
// and an answer whose flag is set, which shows the too-many-files message. Each click opens the
// dialog with the same title.
TEST_F(FormTest, AddFilesTakesTheDialogsAnswer) {
  auto form = LoadForm();
  dialogs_.open_files = {
      OpenFilesAnswer{QStringLiteral("/data/one.csv"), false},
      OpenFilesAnswer{QStringLiteral("/data") + QChar(u'\0') + "b.csv" + QChar(u'\0') + "a.txt",
                      false},
      OpenFilesAnswer{}, OpenFilesAnswer{QString(), true}};
  auto& button = Find<QPushButton>(*form, "PushButton1");
  for (int i = 0; i < 4; ++i) button.click();
  EXPECT_EQ(Entries(*form),
            (std::vector<std::string>{"/data/one.csv", "/data/b.csv", "/data/a.txt"}));
  const std::string open = "OpenFiles: Add File(s) - Hold Ctrl to select multiple files";
  EXPECT_EQ(dialogs_.shown,
            (std::vector<std::string>{open, open, open, open,
                                      "Message: You've selected too many files to add.\r\r"
                                      "Please try adding via the \"Add All\" button."}));
}

// The first run takes "csv" and the tree. It adds a.csv before b.csv and then Sub/c.CSV, matching
// the extension whatever its case and skipping notes.txt and ~a.csv. The second run stores "txt"
// before its browser is cancelled, and it adds nothing. The browser's preset is empty at first and
// then the folder chosen before.
TEST_F(FormTest, AddAllWalksTheChosenFolderAndRemembersTheChoices) {
  const QString root = fixture_.MakeFolder(QStringLiteral("tree"));
  fixture_.Write(QStringLiteral("tree/b.csv"), "b");
  fixture_.Write(QStringLiteral("tree/a.csv"), "a");
  fixture_.Write(QStringLiteral("tree/notes.txt"), "n");
  fixture_.Write(QStringLiteral("tree/~a.csv"), "l");
  fixture_.Write(QStringLiteral("tree/Sub/c.CSV"), "c");
  auto form = LoadForm();
  dialogs_.inputs = {QStringLiteral("csv"), QStringLiteral("txt")};
  dialogs_.folders = {root, QString()};
  auto& button = Find<QPushButton>(*form, "PushButton4");
  button.click();
  ASSERT_TRUE(WaitUntil([&] { return !form->WorkPending(); }));
  EXPECT_FALSE(form->Busy());
  EXPECT_EQ(form->cursor().shape(), Qt::ArrowCursor);
  // The second run is cancelled in the browser: the extension stays stored.
  button.click();
  EXPECT_EQ(Entries(*form), (std::vector<std::string>{(root + "/a.csv").toStdString(),
                                                      (root + "/b.csv").toStdString(),
                                                      (root + "/Sub/c.CSV").toStdString()}));
  EXPECT_EQ(Stored("Extension"), "txt");
  EXPECT_EQ(Stored("LastFolder"), root.toStdString());
  const std::string prompt =
      "Enter file extension to load:\r\r(* for all files, txt for all txt files, doc for all doc "
      "files, etc.)";
  EXPECT_EQ(dialogs_.shown,
            (std::vector<std::string>{
                "InputBox: " + prompt + " [csv]", "BrowseForFolder: Please select folder: []",
                "InputBox: " + prompt + " [csv]",
                "BrowseForFolder: Please select folder: [" + root.toStdString() + "]"}));
}

// The chosen folder gets a trailing '/' in Text2, but "/" stays "/". A cancelled browser leaves
// Text2 as it was. LastFolderDot keeps the choice without the separator.
TEST_F(FormTest, OutputFolderBrowserFillsText2WithATrailingSeparator) {
  auto form = LoadForm();
  dialogs_.folders = {QStringLiteral("/srv/out"), QString(), QStringLiteral("/")};
  auto& button = Find<QPushButton>(*form, "PushButton9");
  auto& text2 = Find<QLineEdit>(*form, "Text2");
  button.click();
  EXPECT_EQ(text2.text().toStdString(), "/srv/out/");
  EXPECT_EQ(Stored("Text2"), "/srv/out/");
  EXPECT_EQ(Stored("LastFolderDot"), "/srv/out");
  button.click();
  EXPECT_EQ(text2.text().toStdString(), "/srv/out/");
  button.click();
  EXPECT_EQ(text2.text().toStdString(), "/");
  EXPECT_EQ(Stored("LastFolderDot"), "/");
  // The browser opens at the output folder while it exists, else at home ("/srv/out" is not
  // there).
  const std::string prompt = "BrowseForFolder: Save To This Folder [";
  EXPECT_EQ(dialogs_.shown,
            (std::vector<std::string>{prompt + desktop_.toStdString() + "]",
                                      prompt + QDir::homePath().toStdString() + "]",
                                      prompt + QDir::homePath().toStdString() + "]"}));
}

// Both clicks show one box each, answered yes and then no. Only yes opens a folder through the
// shell, and the second click does not add the samples again.
TEST_F(FormTest, SamplesAreAddedOnceAndTheirFolderOpenedOnYes) {
  fixture_.Write(QStringLiteral("app/Samples/s1.csv"), "1");
  fixture_.Write(QStringLiteral("app/Samples/s2.csv"), "2");
  auto form = LoadForm();
  dialogs_.questions = {true, false};
  auto& button = Find<QPushButton>(*form, "PushButton7");
  button.click();
  button.click();
  EXPECT_EQ(Entries(*form),
            (std::vector<std::string>{(app_folder_ + "/Samples/s1.csv").toStdString(),
                                      (app_folder_ + "/Samples/s2.csv").toStdString()}));
  EXPECT_EQ(shell_.opened.size(), 1u);
  EXPECT_EQ(dialogs_.shown.size(), 2u);
}

// With HAND-M.CUR beside the program, the pointer is a bitmap over push buttons and stays one over
// an option button. It turns to the arrow over a frame's empty area, over the list and over the
// window's own background.
TEST_F(FormTest, PointerIsTheHandOverButtonsAndTheArrowOverBackgroundAndFrames) {
  ShipBesideProgram(QStringLiteral("HAND-M.CUR"), app_folder_);
  auto form = LoadForm();
  form->ShowCentred();
  auto move_over = [](QWidget& widget, QPoint point) {
    QMouseEvent event(QEvent::MouseMove, point, widget.mapToGlobal(point), Qt::NoButton,
                      Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&widget, &event);
  };
  move_over(Find<QPushButton>(*form, "PushButton3"), QPoint(5, 5));
  EXPECT_EQ(form->cursor().shape(), Qt::BitmapCursor);
  // An option button has no rule: the hand stays.
  move_over(Find<QRadioButton>(*form, "Option1"), QPoint(5, 5));
  EXPECT_EQ(form->cursor().shape(), Qt::BitmapCursor);
  move_over(Find<QGroupBox>(*form, "Frame1"), QPoint(510, 170));
  EXPECT_EQ(form->cursor().shape(), Qt::ArrowCursor);
  move_over(Find<QPushButton>(*form, "PushButton9"), QPoint(5, 5));
  EXPECT_EQ(form->cursor().shape(), Qt::BitmapCursor);
  move_over(*Find<FileListView>(*form, "ListView1").viewport(), QPoint(5, 5));
  EXPECT_EQ(form->cursor().shape(), Qt::ArrowCursor);
  move_over(Find<QPushButton>(*form, "PushButton2"), QPoint(5, 5));
  move_over(*form, QPoint(2, 300));
  EXPECT_EQ(form->cursor().shape(), Qt::ArrowCursor);
}

// Without the hand file the pointer stays the arrow, and no box is shown about the missing file.
TEST_F(FormTest, WithoutTheHandFileButtonsShowTheArrow) {
  auto form = LoadForm();
  auto& button = Find<QPushButton>(*form, "PushButton1");
  QMouseEvent event(QEvent::MouseMove, QPoint(5, 5), button.mapToGlobal(QPoint(5, 5)), Qt::NoButton,
                    Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(&button, &event);
  EXPECT_EQ(form->cursor().shape(), Qt::ArrowCursor);
  EXPECT_EQ(dialogs_.shown, std::vector<std::string>{});
}

// x/o.cjs gives the window a style sheet. A frame and an option button take the window's button
// colour as their background.
TEST_F(FormTest, SkinFileGivesTheStyleSheetAndButtonFaceBackgrounds) {
  ShipBesideProgram(QStringLiteral("x/o.cjs"), app_folder_);
  auto form = LoadForm();
  EXPECT_FALSE(form->styleSheet().isEmpty());
  const QColor face = form->palette().color(QPalette::Button);
  EXPECT_EQ(Find<QGroupBox>(*form, "Frame2").palette().color(QPalette::Window), face);
  EXPECT_EQ(Find<QRadioButton>(*form, "Option5").palette().color(QPalette::Window), face);
}

// Two hundred entries make the list scroll, so the vertical bar is shown. The slider options are
// filled in from the bar. Then, at the bar's least and greatest values, the handle must be a valid
// rectangle that overlaps neither arrow.
TEST_F(FormTest, SkinnedScrollBarKeepsItsHandleBetweenTheArrows) {
  for (const char* name : {"x/o.cjs", "x/up.png", "x/down.png", "x/left.png", "x/right.png"}) {
    ShipBesideProgram(QString::fromLatin1(name), app_folder_);
  }
  auto form = LoadForm();
  for (int i = 0; i < 200; ++i) form->file_list().Add(QStringLiteral("/data/%1.csv").arg(i));
  form->ShowCentred();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
  EXPECT_TRUE(QFile::exists(QStringLiteral("skin:up.png")));
  QScrollBar* bar = Find<FileListView>(*form, "ListView1").verticalScrollBar();
  ASSERT_TRUE(bar->isVisible());
  for (int value : {bar->minimum(), bar->maximum()}) {
    SCOPED_TRACE(value);
    bar->setValue(value);
    QStyleOptionSlider option;
    option.initFrom(bar);
    option.subControls = QStyle::SC_All;
    option.orientation = Qt::Vertical;
    option.minimum = bar->minimum();
    option.maximum = bar->maximum();
    option.sliderPosition = option.sliderValue = bar->value();
    option.pageStep = bar->pageStep();
    option.singleStep = bar->singleStep();
    const auto rect = [&](QStyle::SubControl control) {
      return bar->style()->subControlRect(QStyle::CC_ScrollBar, &option, control, bar);
    };
    const QRect handle = rect(QStyle::SC_ScrollBarSlider);
    ASSERT_TRUE(handle.isValid());
    EXPECT_FALSE(handle.intersects(rect(QStyle::SC_ScrollBarSubLine)));
    EXPECT_FALSE(handle.intersects(rect(QStyle::SC_ScrollBarAddLine)));
    // A press anywhere along the handle grabs it, up to a pixel from its ends (Qt's rounding).
    const int x = handle.center().x();
    for (const QPoint& point :
         {QPoint(x, handle.top() + 1), handle.center(), QPoint(x, handle.bottom() - 1)}) {
      EXPECT_EQ(bar->style()->hitTestComplexControl(QStyle::CC_ScrollBar, &option, point, bar),
                QStyle::SC_ScrollBarSlider);
    }
  }
}

// Without a skin file there is no style sheet, and the window, a frame and an option button keep a
// white background.
TEST_F(FormTest, WithoutSkinTheWindowKeepsItsWhiteDesignColours) {
  auto form = LoadForm();
  EXPECT_TRUE(form->styleSheet().isEmpty());
  EXPECT_EQ(form->palette().color(QPalette::Window), QColor(Qt::white));
  EXPECT_EQ(Find<QGroupBox>(*form, "Frame1").palette().color(QPalette::Window), QColor(Qt::white));
  EXPECT_EQ(Find<QRadioButton>(*form, "Option2").palette().color(QPalette::Window),
            QColor(Qt::white));
}

}  // namespace
}  // namespace calvenor
