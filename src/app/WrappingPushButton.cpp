/*
 * A push button that draws its caption wrapped at spaces when it is too wide, leaving text()
 * unchanged. The wrapping is worked out again at every paint from the current font and the style's
 * content area. Plain Enter and Return click the button.
 */
#include "app/WrappingPushButton.h"

#include <QKeyEvent>
#include <QStyleOptionButton>
#include <QStylePainter>

namespace calvenor {

WrappingPushButton::WrappingPushButton(QWidget* parent) : WrappingPushButton(QString(), parent) {}

WrappingPushButton::WrappingPushButton(const QString& text, QWidget* parent)
    : QPushButton(text, parent) {
  // Turned off so Enter pressed elsewhere in a dialog never presses this button.
  setAutoDefault(false);
  setDefault(false);
}

QString WrappingPushButton::DrawnCaption() const {
  const QFontMetrics metrics(font());
  QStyleOptionButton option;
  initStyleOption(&option);
  const int room = style()->subElementRect(QStyle::SE_PushButtonContents, &option, this).width();
  // A caption that fits is drawn as it was set.
  if (metrics.horizontalAdvance(text()) <= room) return text();
  QStringList lines;
  // Greedy: each word joins the current line while the line still fits, otherwise it starts a new
  // one. "Move Up" in a narrow button becomes "Move\nUp". A single word wider than the room stays
  // whole on its own line.
  for (const QString& word : text().split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
    if (!lines.isEmpty() &&
        metrics.horizontalAdvance(lines.last() + QLatin1Char(' ') + word) <= room) {
      lines.last() += QLatin1Char(' ') + word;
    } else {
      lines.append(word);
    }
  }
  return lines.join(QLatin1Char('\n'));
}

void WrappingPushButton::paintEvent(QPaintEvent*) {
  QStylePainter painter(this);
  QStyleOptionButton option;
  initStyleOption(&option);
  option.text = DrawnCaption();
  painter.drawControl(QStyle::CE_PushButton, option);
}

void WrappingPushButton::keyPressEvent(QKeyEvent* event) {
  const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
  // Enter with Ctrl, Shift or Alt belongs to the window's shortcuts, not to the button.
  if (!enter || (event->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) {
    QPushButton::keyPressEvent(event);
    return;
  }
  // Accepted even when the key repeats, so a held Enter never reaches the parent.
  event->accept();
  // A held key presses the button once.
  if (!event->isAutoRepeat()) click();
}

}  // namespace calvenor
