#include <gtest/gtest.h>

#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include "app/FormFixture.h"
#include "app/ScreenFit.h"

namespace calvenor {
namespace {

using testing::FormTest;

// A screen as the user has it: its size in device pixels and its scale factor. Qt works in
// logical pixels, so the window's design size is multiplied by the scale on the screen.
struct FitCase {
  const char* name;
  QSize screen;  // device pixels
  double scale;
  QMargins frame;  // logical pixels
  QRect client;    // expected, logical pixels
  bool scrolled;
};

constexpr QSize kDesign(536, 594);
constexpr int kBar = 15;
const QMargins kTitleBar(4, 24, 4, 4);

QRect Available(const FitCase& c) {
  return QRect(0, 0, static_cast<int>(c.screen.width() / c.scale),
               static_cast<int>(c.screen.height() / c.scale));
}

class ScreenFitTest : public ::testing::TestWithParam<FitCase> {};

TEST_P(ScreenFitTest, DesignSizeCentredWhereItFitsLargestThatFitsElsewhere) {
  const FitCase& c = GetParam();
  const QRect available = Available(c);
  const WindowFit fit = FitToScreen(kDesign, available, c.frame, kBar);
  EXPECT_EQ(fit.client, c.client);
  EXPECT_EQ(fit.scrolled, c.scrolled);
  // The whole window, frame included, is on the screen's available area.
  EXPECT_TRUE(available.contains(fit.client.marginsAdded(c.frame)))
      << fit.client.x() << "," << fit.client.y() << " " << fit.client.width() << "x"
      << fit.client.height();
}

const FitCase kFitCases[] = {
    // 1920 x 1080 at scale 1: the design size, centred below the frame's title bar.
    {"LargeScreenScale1", {1920, 1080}, 1.0, kTitleBar, QRect(692, 253, 536, 594), false},
    // 1280 x 900 at scale 1.5 is 853 x 600 logical: too low by the title bar, so the page
    // scrolls down and is a scroll bar wider.
    {"ScreenScale1_5", {1280, 900}, 1.5, kTitleBar, QRect(151, 24, 551, 572), true},
    // 1280 x 900 at scale 2 is 640 x 450 logical: the window that opened at y = -124.
    {"ScreenScale2", {1280, 900}, 2.0, kTitleBar, QRect(44, 24, 551, 422), true},
    // Too narrow and too low: the whole area, both scroll bars.
    {"SmallScreen", {500, 400}, 1.0, kTitleBar, QRect(4, 24, 492, 372), true},
    // Without a frame (offscreen) the design just fits a 600-pixel-high screen.
    {"NoFrameJustFits", {800, 600}, 1.0, QMargins(), QRect(132, 3, 536, 594), false},
    {"HiDpiLargeScreenScale2", {3840, 2160}, 2.0, kTitleBar, QRect(692, 253, 536, 594), false},
};

INSTANTIATE_TEST_SUITE_P(Screens, ScreenFitTest, ::testing::ValuesIn(kFitCases),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(ScreenFit, AnAreaAwayFromTheOriginKeepsTheWindowInside) {
  // A second screen to the right, with a panel along its top.
  const QRect available(1920, 32, 1280, 400);
  const WindowFit fit = FitToScreen(kDesign, available, kTitleBar, kBar);
  EXPECT_TRUE(fit.scrolled);
  EXPECT_TRUE(available.contains(fit.client.marginsAdded(kTitleBar)));
  EXPECT_EQ(fit.client.height(), 400 - 24 - 4);
}

// The real window on a screen area too small for it: everything stays reachable by scrolling.
TEST_F(FormTest, TooSmallAScreenScrollsTheWindowSoStartJoiningCanBeReached) {
  auto form = LoadForm();
  const QSize page = form->design().size();
  form->FitTo(QRect(0, 0, 640, 450), kTitleBar);
  form->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
  EXPECT_LE(form->height(), 450 - 28);
  EXPECT_LE(form->width(), 640 - 8);
  EXPECT_EQ(form->design().size(), page);
  QScrollArea& scroll = form->scroll_area();
  EXPECT_GT(scroll.verticalScrollBar()->maximum(), 0);
  auto& start = Find<QPushButton>(*form, "PushButton2");
  scroll.ensureWidgetVisible(&start);
  const QRect shown(start.mapTo(scroll.viewport(), QPoint(0, 0)), start.size());
  EXPECT_TRUE(scroll.viewport()->rect().contains(shown));
  // Tabbing to a control brings it into view too.
  auto& help = Find<QPushButton>(*form, "PushButton3");
  help.setFocus();
  scroll.ensureWidgetVisible(&help);
  EXPECT_EQ(scroll.verticalScrollBar()->value(), 0);
}

TEST_F(FormTest, RoomyScreenGivesTheDesignSizeCentredAndFixed) {
  auto form = LoadForm();
  const QRect available(0, 0, 1920, 1080);
  form->FitTo(available, QMargins());
  EXPECT_EQ(form->size(), form->design().size());
  EXPECT_EQ(form->minimumSize(), form->maximumSize());
  EXPECT_LE((form->geometry().center() - available.center()).manhattanLength(), 2);
  form->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
  EXPECT_EQ(form->scroll_area().verticalScrollBar()->maximum(), 0);
  EXPECT_EQ(form->scroll_area().horizontalScrollBar()->maximum(), 0);
}

}  // namespace
}  // namespace calvenor
