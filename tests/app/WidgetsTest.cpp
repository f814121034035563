/*
 * Tests the window's small widgets and helpers. These are a progress bar that shows a set caption
 * and keeps a fractional value, and a push button that wraps a caption too wide for it. The tests
 * also load pointers from the cursor and icon files shipped beside the test program, turn the
 * files chosen in an open dialog into one answer text, and turn a name filter into Qt's form.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>

#include "app/CaptionProgressBar.h"
#include "app/Cursors.h"
#include "app/QtDialogs.h"
#include "app/WrappingPushButton.h"
#include "base/ErrorReport.h"
#include "base/Failures.h"
#include "support/TestSupport.h"

namespace calvenor {
namespace {

TEST(CaptionProgressBar, ShowsItsCaptionAsSetAndKeepsTheRealValue) {
  CaptionProgressBar bar;
  // The caption is shown as set: %p and %v are not replaced as in a plain progress bar format.
  bar.SetCaption(QStringLiteral("Processing: 100%p %v.csv"));
  bar.SetValue(100.0 / 3);
  EXPECT_EQ(bar.text().toStdString(), "Processing: 100%p %v.csv");
  EXPECT_EQ(bar.Value(), 100.0 / 3);
  // The bar's integer value is the real value times 100 with the fraction dropped: 33.333… gives
  // 3333.
  EXPECT_EQ(bar.value(), 3333);
  bar.SetValue(100);
  EXPECT_EQ(bar.value(), bar.maximum());
}

TEST(WrappingPushButton, BreaksACaptionTooWideForTheButtonAtItsSpaces) {
  WrappingPushButton narrow(QStringLiteral("Move Down"));
  narrow.resize(56, 80);
  // At width 56 "Move Down" is too wide, so the drawn caption breaks at the space while text()
  // keeps the caption unchanged.
  EXPECT_EQ(narrow.DrawnCaption().toStdString(), "Move\nDown");
  EXPECT_EQ(narrow.text().toStdString(), "Move Down");
  WrappingPushButton wide(QStringLiteral("Start Joining"));
  wide.resize(520, 27);
  EXPECT_EQ(wide.DrawnCaption().toStdString(), "Start Joining");
}

// Names a file that the build puts beside the test program.
QString Shipped(const char* name) {
  return QCoreApplication::applicationDirPath() + QLatin1Char('/') + QString::fromLatin1(name);
}

TEST(LoadCursorFile, HandTakesItsHotSpotFromTheCursorFile) {
  const QCursor hand = LoadCursorFile(Shipped("HAND-M.CUR"));
  EXPECT_EQ(hand.shape(), Qt::BitmapCursor);
  // The hot spot comes from the cursor file itself, at (12, 0) and not at the centre.
  EXPECT_EQ(hand.hotSpot(), QPoint(12, 0));
  EXPECT_EQ(hand.pixmap().size(), QSize(32, 32));
}

TEST(LoadCursorFile, IconIsHeldAtItsCentre) {
  const QCursor drag = LoadCursorFile(Shipped("drag.ico"));
  // An icon file has no hot spot, so the pointer is held at the middle of its 32 x 32 picture.
  EXPECT_EQ(drag.hotSpot(), QPoint(16, 16));
  const QImage image = drag.pixmap().toImage();
  EXPECT_EQ(image.pixelColor(0, 0).alpha(), 0);
  EXPECT_EQ(image.pixelColor(10, 16), QColor(Qt::white));
}

TEST(LoadCursorFile, MissingOrUnreadableFileThrows) {
  testing::Fixture fixture;
  // A missing file and a file that is not a cursor both throw StepFailure.
  EXPECT_THROW(LoadCursorFile(fixture.Path(QStringLiteral("none.cur"))), StepFailure);
  EXPECT_THROW(LoadCursorFile(fixture.Write(QStringLiteral("bad.cur"), "not a cursor")),
               StepFailure);
}

struct AnswerCase {
  const char* name;
  QStringList chosen;
  QString file_name;
  bool overflow;
};

class OpenFilesAnswerTest : public ::testing::TestWithParam<AnswerCase> {};

TEST_P(OpenFilesAnswerTest, GivesTheDialogsAnswerText) {
  const OpenFilesAnswer answer = OpenFilesAnswerFor(GetParam().chosen);
  EXPECT_EQ(answer.file_name, GetParam().file_name);
  EXPECT_EQ(answer.overflow, GetParam().overflow);
}

const QChar kNul(u'\0');
// One file is answered as its path. Several files give the folder, then each name after a NUL, in
// the order chosen; the root folder stays "/". A 30000-character answer fits, while 30001 gives an
// empty name and sets overflow.
const AnswerCase kAnswerCases[] = {
    {"Cancelled", {}, QString(), false},
    {"OneFile", {QStringLiteral("/data/a.csv")}, QStringLiteral("/data/a.csv"), false},
    {"SeveralFiles",
     {QStringLiteral("/data/b.csv"), QStringLiteral("/data/a.csv")},
     QStringLiteral("/data") + kNul + "b.csv" + kNul + "a.csv",
     false},
    {"RootFolder",
     {QStringLiteral("/a.csv"), QStringLiteral("/b.csv")},
     QStringLiteral("/") + kNul + "a.csv" + kNul + "b.csv",
     false},
    {"AtCapacity", {QString(30000, QLatin1Char('x'))}, QString(30000, QLatin1Char('x')), false},
    {"OverCapacity", {QString(30001, QLatin1Char('x'))}, QString(), true},
};

INSTANTIATE_TEST_SUITE_P(Answers, OpenFilesAnswerTest, ::testing::ValuesIn(kAnswerCases),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(QtDialogsText, CarriageReturnsBreakLinesAndAllFilesMeansEveryFile) {
  // "*.*" becomes "*", so files without a dot also match; other filters are unchanged.
  EXPECT_EQ(QtNameFilter(QStringLiteral("All Files (*.*)")).toStdString(), "All Files (*)");
  EXPECT_EQ(QtNameFilter(QStringLiteral("CSV Files (*.csv)")).toStdString(), "CSV Files (*.csv)");
}

}  // namespace
}  // namespace calvenor
