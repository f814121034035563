#include "app/Skin.h"

#include <QCheckBox>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>

#include "base/ErrorReport.h"
#include "base/Failures.h"

namespace calvenor {

namespace {

// Gives `widget` the background `colour` in its palette, also under the role it paints its
// background with (a button's is the button role). Only the window fills its background: the
// controls on it stay see-through, so each shows the colour of the frame it sits in, as the
// style draws that frame, without a box of its own around its caption.
void SetBackground(QWidget& widget, const QColor& colour, bool fill) {
  QPalette palette = widget.palette();
  palette.setColor(QPalette::Window, colour);
  palette.setColor(widget.backgroundRole(), colour);
  widget.setPalette(palette);
  widget.setAutoFillBackground(fill);
}

// The window itself and the kinds of control that take the window's background colour.
void SetWindowBackgrounds(QWidget& window, const QColor& colour) {
  SetBackground(window, colour, true);
  for (QWidget* child : window.findChildren<QWidget*>()) {
    if (qobject_cast<QRadioButton*>(child) || qobject_cast<QCheckBox*>(child) ||
        qobject_cast<QGroupBox*>(child) || qobject_cast<QLabel*>(child)) {
      SetBackground(*child, colour, false);
    }
  }
}

}  // namespace

void ApplyDesignColours(QWidget& window) { SetWindowBackgrounds(window, Qt::white); }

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
  SetWindowBackgrounds(window, window.palette().color(QPalette::Button));
  window.setStyleSheet(style_sheet);
  return true;
}

}  // namespace calvenor
