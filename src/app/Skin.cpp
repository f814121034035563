#include "app/Skin.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

#include "base/ErrorReport.h"
#include "base/Failures.h"

namespace calvenor {

namespace {

// The colours of a surface: its background and the text drawn on it, enabled and disabled.
// They are always set together, so that no style's own text colour ends up on a background it
// was not chosen for (a dark style's light text on the design's white).
struct Surface {
  QColor background;
  QColor text;
  QColor disabled_text;
};

// Gives `widget` the surface colours in its palette, also under the role it paints its
// background with (a button's is the button role). Only the window fills its background: the
// controls on it stay see-through, so each shows the colour of the frame it sits in, as the
// style draws that frame, without a box of its own around its caption.
void SetSurface(QWidget& widget, const Surface& surface, bool fill) {
  QPalette palette = widget.palette();
  for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
    const QColor& text = group == QPalette::Disabled ? surface.disabled_text : surface.text;
    palette.setColor(group, QPalette::Window, surface.background);
    palette.setColor(group, widget.backgroundRole(), surface.background);
    palette.setColor(group, QPalette::WindowText, text);
    palette.setColor(group, widget.foregroundRole(), text);
  }
  widget.setPalette(palette);
  widget.setAutoFillBackground(fill);
}

// The window itself and the kinds of control that take the window's background colour.
void SetWindowSurfaces(QWidget& window, const Surface& surface) {
  SetSurface(window, surface, true);
  for (QWidget* child : window.findChildren<QWidget*>()) {
    if (qobject_cast<QRadioButton*>(child) || qobject_cast<QCheckBox*>(child) ||
        qobject_cast<QGroupBox*>(child) || qobject_cast<QLabel*>(child)) {
      SetSurface(*child, surface, false);
    }
  }
}

// Push buttons keep the style's own colours. Some styles draw a button's face from the window
// colour around it as well, and the design's white would blend into it under the style's light
// text of a dark palette.
void KeepStyleColours(QWidget& window) {
  const QPalette style_palette = QApplication::palette();
  for (QPushButton* button : window.findChildren<QPushButton*>()) {
    QPalette palette = button->palette();
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
      for (QPalette::ColorRole role : {QPalette::Window, QPalette::WindowText}) {
        palette.setColor(group, role, style_palette.color(group, role));
      }
    }
    button->setPalette(palette);
  }
}

}  // namespace

void ApplyDesignColours(QWidget& window) {
  SetWindowSurfaces(window, Surface{Qt::white, Qt::black, QColor(0x80, 0x80, 0x80)});
  KeepStyleColours(window);
}

bool ApplySkin(QWidget& window, const QString& skin_path) {
  // Hidden files (a leading dot) do not count as the skin.
  const QFileInfo info(skin_path);
  if (!info.isFile() || info.isHidden()) return false;
  QFile file(skin_path);
  if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
    throw StepFailure(
        QStringLiteral("Cannot read the skin %1: %2").arg(skin_path, file.errorString()));
  }
  const QString style_sheet = QString::fromUtf8(file.readAll());
  // Pictures the sheet names as "skin:name.png" lie beside it.
  QDir::setSearchPaths(QString::fromLatin1(kSkinSearchPrefix), {info.absolutePath()});
  const QPalette& palette = window.palette();
  SetWindowSurfaces(window,
                    Surface{palette.color(QPalette::Button), palette.color(QPalette::ButtonText),
                            palette.color(QPalette::Disabled, QPalette::ButtonText)});
  window.setStyleSheet(style_sheet);
  return true;
}

}  // namespace calvenor
