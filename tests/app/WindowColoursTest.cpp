/*
 * Checks that the window's captions stay readable under several styles and palettes, with and
 * without the skin file. For each visible check box, radio button, frame, push button and text
 * box, and for the file list, the text colour must contrast with the most common colour of its
 * area in a grab of the page by at least 4.5 : 1. A disabled check box must contrast less than it
 * did while enabled. SetUp installs the case's style and palette for the whole application, and
 * TearDown puts the earlier ones back for later tests.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QMap>
#include <QPalette>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleFactory>
#include <QTest>
#include <cmath>
#include <functional>

#include "app/FileListView.h"
#include "app/FormFixture.h"

namespace calvenor {
namespace {

using testing::FormTest;
using testing::ShipBesideProgram;

// WCAG's relative luminance and contrast ratio.
double Luminance(const QColor& colour) {
  // Turns one sRGB channel from 0..1 into linear light: 0.5 gives ((0.5 + 0.055) / 1.055)^2.4,
  // about 0.214.
  const auto channel = [](double c) {
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF()) +
         0.0722 * channel(colour.blueF());
}

double Contrast(const QColor& a, const QColor& b) {
  const double la = Luminance(a), lb = Luminance(b);
  // The ratio runs from 1 for equal colours to 21 for black on white, (1 + 0.05) / (0 + 0.05).
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The colour that covers most of `area` of the window's picture: what a caption stands on.
QColor MostCommonColour(const QImage& picture, const QRect& area) {
  QMap<QRgb, int> counts;
  // Clipping the area to the picture keeps pixel() inside it. An area wholly outside counts
  // nothing, so best stays 0 and the answer is black.
  const QRect inside = area.intersected(picture.rect());
  for (int y = inside.top(); y <= inside.bottom(); ++y) {
    for (int x = inside.left(); x <= inside.right(); ++x) ++counts[picture.pixel(x, y)];
  }
  QRgb best = 0;
  int most = -1;
  for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
    // The strict comparison keeps the first of tied colours, in ascending QRgb order.
    if (it.value() > most) {
      most = it.value();
      best = it.key();
    }
  }
  return QColor::fromRgb(best);
}

QPalette DarkPalette() {
  QPalette palette;
  // Only the Active and Inactive groups get the full set. Disabled text turns grey, while disabled
  // Window, Button and Base keep their enabled colours, so a disabled caption differs only by its
  // text.
  const QColor window(0x35, 0x35, 0x35), base(0x2a, 0x2a, 0x2a), text(0xee, 0xee, 0xec);
  for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
    palette.setColor(group, QPalette::Window, window);
    palette.setColor(group, QPalette::WindowText, text);
    palette.setColor(group, QPalette::Base, base);
    palette.setColor(group, QPalette::Text, text);
    palette.setColor(group, QPalette::Button, window);
    palette.setColor(group, QPalette::ButtonText, text);
    palette.setColor(group, QPalette::Highlight, QColor(0x15, 0x53, 0x9e));
    palette.setColor(group, QPalette::HighlightedText, Qt::white);
    palette.setColor(group, QPalette::Light, QColor(0x50, 0x50, 0x50));
    palette.setColor(group, QPalette::Midlight, QColor(0x45, 0x45, 0x45));
    palette.setColor(group, QPalette::Mid, QColor(0x25, 0x25, 0x25));
  }
  for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
    palette.setColor(QPalette::Disabled, role, QColor(0x80, 0x80, 0x80));
  }
  for (QPalette::ColorRole role : {QPalette::Window, QPalette::Button}) {
    palette.setColor(QPalette::Disabled, role, window);
  }
  palette.setColor(QPalette::Disabled, QPalette::Base, base);
  return palette;
}

QPalette HighContrastPalette() {
  QPalette palette(Qt::white, Qt::black);  // white button text on black buttons
  for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
    palette.setColor(group, QPalette::Window, Qt::black);
    palette.setColor(group, QPalette::WindowText, Qt::white);
    palette.setColor(group, QPalette::Base, Qt::black);
    palette.setColor(group, QPalette::Text, Qt::white);
    palette.setColor(group, QPalette::Button, Qt::black);
    palette.setColor(group, QPalette::ButtonText, Qt::white);
    palette.setColor(group, QPalette::Highlight, Qt::yellow);
    palette.setColor(group, QPalette::HighlightedText, Qt::black);
  }
  // Disabled text is a lighter grey than in the dark palette.
  for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
    palette.setColor(QPalette::Disabled, role, QColor(0x9a, 0x9a, 0x9a));
  }
  return palette;
}

struct LookCase {
  const char* name;
  // A QStyleFactory key, and a palette built from that style once it is installed, so
  // standardPalette belongs to the case's style.
  const char* style;
  std::function<QPalette(const QStyle&)> palette;
  // Whether the skin file is shipped for the form to find.
  bool skin;
};

class WindowColoursTest : public FormTest, public ::testing::WithParamInterface<LookCase> {
 protected:
  void SetUp() override {
    // The current style name and palette are saved before they are replaced, so TearDown can put
    // them back.
    style_name_ = QApplication::style()->name();
    palette_ = QApplication::palette();
    const LookCase& c = GetParam();
    QApplication::setStyle(QStyleFactory::create(QString::fromLatin1(c.style)));
    // The palette is built after setStyle, so the style passed in is the new one.
    QApplication::setPalette(c.palette(*QApplication::style()));
  }
  void TearDown() override {
    QApplication::setStyle(QStyleFactory::create(style_name_));
    QApplication::setPalette(palette_);
  }
  QString style_name_;
  QPalette palette_;
};

// Every caption and every text the window shows stands out from what it is drawn on by at
// least 4.5 : 1, and a disabled caption stands out less than an enabled one.
TEST_P(WindowColoursTest, CaptionsAreReadableAndDisabledOnesLookDisabled) {
  // The skin must be in the application folder before LoadForm, which is where the form looks for
  // it.
  if (GetParam().skin) ShipBesideProgram(QStringLiteral("x/o.cjs"), app_folder_);
  auto form = LoadForm();
  // An entry gives the list's viewport text to be checked.
  form->file_list().Add(QStringLiteral("/data/a.csv"));
  form->ShowCentred();
  // Waiting until the window is shown makes grab() return the painted page.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
  QWidget& page = form->design();
  const auto check = [&](QWidget& widget, QPalette::ColorRole text_role,
                         QPalette::ColorGroup group) {
    // The page is grabbed on each check, so the picture matches the widget's current state, such
    // as the check box after it is disabled.
    const QImage picture = page.grab().toImage();
    // A frame's caption stands on the strip along its top; the rest holds other controls.
    const QSize size = qobject_cast<QGroupBox*>(&widget)
                           ? QSize(widget.width(), widget.fontMetrics().height())
                           : widget.size();
    const QRect area(widget.mapTo(&page, QPoint(0, 0)), size);
    const QColor background = MostCommonColour(picture, area);
    const QColor text = widget.palette().color(group, text_role);
    // Setting CALVENOR_SHOW_COLOURS prints each measured pair, to help when a case fails.
    if (qEnvironmentVariableIsSet("CALVENOR_SHOW_COLOURS")) {
      qWarning("%s %s on %s", qPrintable(widget.objectName()), qPrintable(text.name()),
               qPrintable(background.name()));
    }
    return Contrast(text, background);
  };
  for (QWidget* widget : page.findChildren<QWidget*>()) {
    if (!widget->isVisible()) continue;
    QPalette::ColorRole role = QPalette::NoRole;
    if (qobject_cast<QCheckBox*>(widget) || qobject_cast<QRadioButton*>(widget) ||
        qobject_cast<QGroupBox*>(widget)) {
      role = QPalette::WindowText;
    } else if (qobject_cast<QPushButton*>(widget)) {
      role = QPalette::ButtonText;
    } else if (qobject_cast<QLineEdit*>(widget)) {
      role = QPalette::Text;
    }
    // Widgets of other kinds have no caption role here and are skipped.
    if (role == QPalette::NoRole) continue;
    SCOPED_TRACE(widget->objectName().toStdString());
    EXPECT_GE(check(*widget, role, QPalette::Active), 4.5);
  }
  auto& list = Find<FileListView>(*form, "ListView1");
  // The list draws its entries in its viewport, measured with the Text role.
  EXPECT_GE(check(*list.viewport(), QPalette::Text, QPalette::Active), 4.5);

  auto& box = Find<QCheckBox>(*form, "CsvOptionPad");
  const double enabled = check(box, QPalette::WindowText, QPalette::Active);
  box.setEnabled(false);
  // The disabled caption is read from the Disabled group and set against what the grab shows once
  // the box is disabled.
  EXPECT_LT(check(box, QPalette::WindowText, QPalette::Disabled), enabled);
}

// Each palette is tried on Fusion with and without the skin; the Windows style is tried only with
// the skin and its own palette.
const LookCase kLookCases[] = {
    {"FusionSkinned", "Fusion", [](const QStyle& style) { return style.standardPalette(); }, true},
    {"FusionDarkSkinned", "Fusion", [](const QStyle&) { return DarkPalette(); }, true},
    {"FusionHighContrastSkinned", "Fusion", [](const QStyle&) { return HighContrastPalette(); },
     true},
    {"WindowsSkinned", "Windows", [](const QStyle& style) { return style.standardPalette(); },
     true},
    // Without the skin the window keeps its white design colours, with black captions also
    // under a dark style.
    {"FusionDesignColours", "Fusion", [](const QStyle& style) { return style.standardPalette(); },
     false},
    {"FusionDarkDesignColours", "Fusion", [](const QStyle&) { return DarkPalette(); }, false},
    {"FusionHighContrastDesignColours", "Fusion",
     [](const QStyle&) { return HighContrastPalette(); }, false},
};

INSTANTIATE_TEST_SUITE_P(Looks, WindowColoursTest, ::testing::ValuesIn(kLookCases),
                         [](const auto& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace calvenor
