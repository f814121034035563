#include "app/WrappingPushButton.h"

#include <QStyleOptionButton>
#include <QStylePainter>

namespace calvenor {

QString WrappingPushButton::DrawnCaption() const {
  const QFontMetrics metrics(font());
  QStyleOptionButton option;
  initStyleOption(&option);
  const int room = style()->subElementRect(QStyle::SE_PushButtonContents, &option, this).width();
  if (metrics.horizontalAdvance(text()) <= room) return text();
  QStringList lines;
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

}  // namespace calvenor
