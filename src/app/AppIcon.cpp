#include "app/AppIcon.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace calvenor {

namespace {

// One sheet with ruled rows, in a square of side `unit` * 16 at `origin`.
void DrawSheet(QPainter& painter, QPointF origin, double unit, const QColor& fill,
               const QColor& rule) {
  const QRectF sheet(origin, QSizeF(7 * unit, 9 * unit));
  painter.setPen(QPen(rule, unit * 0.5));
  painter.setBrush(fill);
  painter.drawRoundedRect(sheet, unit, unit);
  for (int row = 0; row < 3; ++row) {
    const double y = origin.y() + (2.5 + row * 2) * unit;
    painter.drawLine(QPointF(origin.x() + 1.5 * unit, y), QPointF(origin.x() + 5.5 * unit, y));
  }
}

QPixmap DrawIcon(int side) {
  QPixmap pixmap(side, side);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  const double unit = side / 16.0;
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(0x2f, 0x6f, 0xbd));
  painter.drawRoundedRect(QRectF(0.5 * unit, 0.5 * unit, 15 * unit, 15 * unit), 3 * unit, 3 * unit);
  DrawSheet(painter, QPointF(1.5 * unit, 1.5 * unit), unit * 0.9, QColor(0xe8, 0xf0, 0xfb),
            QColor(0x1b, 0x3f, 0x6e));
  DrawSheet(painter, QPointF(8.2 * unit, 5.5 * unit), unit * 0.9, Qt::white,
            QColor(0x1b, 0x3f, 0x6e));
  // The arrow from the first sheet into the second.
  QPainterPath arrow;
  arrow.moveTo(4 * unit, 11 * unit);
  arrow.lineTo(4 * unit, 13 * unit);
  arrow.lineTo(7.2 * unit, 13 * unit);
  painter.setPen(QPen(QColor(0xff, 0xd1, 0x66), unit, Qt::SolidLine, Qt::RoundCap));
  painter.setBrush(Qt::NoBrush);
  painter.drawPath(arrow);
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(0xff, 0xd1, 0x66));
  painter.drawPolygon(QPolygonF({QPointF(7 * unit, 11.6 * unit), QPointF(8.6 * unit, 13 * unit),
                                 QPointF(7 * unit, 14.4 * unit)}));
  return pixmap;
}

}  // namespace

QIcon AppIcon() {
  QIcon icon;
  for (int side : {16, 32, 48, 64}) icon.addPixmap(DrawIcon(side));
  return icon;
}

}  // namespace calvenor
