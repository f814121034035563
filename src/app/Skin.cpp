#include "app/Skin.h"

#include <QCheckBox>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>

#include "join/ErrorReport.h"

namespace calvenor {

namespace {

void SetBackground(QWidget& widget, const QColor& colour) {
  QPalette palette = widget.palette();
  palette.setColor(QPalette::Window, colour);
  widget.setPalette(palette);
  widget.setAutoFillBackground(true);
}

// The window itself and the kinds of control that take the window's background colour.
void SetWindowBackgrounds(QWidget& window, const QColor& colour) {
  SetBackground(window, colour);
  for (QWidget* child : window.findChildren<QWidget*>()) {
    if (qobject_cast<QRadioButton*>(child) || qobject_cast<QCheckBox*>(child) ||
        qobject_cast<QGroupBox*>(child) || qobject_cast<QLabel*>(child)) {
      SetBackground(*child, colour);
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
