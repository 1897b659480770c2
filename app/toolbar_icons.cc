/*
 * Paints the two 32-pixel toolbar icons at runtime on a transparent pixmap: a database cylinder, a
 * disk at lower right, and an arrow between them. The arrow is green from database to disk for
 * backup, and orange the other way for restore.
 */
#include "app/toolbar_icons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <cmath>

namespace qs::app {

namespace {

constexpr int kSize = 32;

void DrawDatabase(QPainter& painter) {
  painter.setPen(QPen(QColor(40, 70, 120), 1.2));
  painter.setBrush(QColor(120, 165, 220));
  painter.drawRect(QRectF(3, 6, 16, 16));
  painter.drawEllipse(QRectF(3, 18, 16, 7));
  painter.setPen(Qt::NoPen);
  // A fill with no pen over the body hides the bottom ellipse's upper outline, leaving the body as
  // one cylinder side; the lid is drawn last over the top.
  painter.drawRect(QRectF(3.6, 8, 14.8, 13));
  painter.setPen(QPen(QColor(40, 70, 120), 1.2));
  painter.setBrush(QColor(170, 205, 240));
  painter.drawEllipse(QRectF(3, 3, 16, 7));
}

void DrawDisk(QPainter& painter) {
  painter.setPen(QPen(QColor(50, 50, 50), 1));
  painter.setBrush(QColor(70, 70, 80));
  painter.drawRect(QRectF(18, 17, 12, 13));
  painter.setBrush(QColor(220, 220, 225));
  painter.drawRect(QRectF(20, 17, 8, 5));
  painter.setBrush(Qt::white);
  painter.drawRect(QRectF(20, 24, 8, 5));
}

// An arrow along the diagonal from `from` to `to`.
void DrawArrow(QPainter& painter, QPointF from, QPointF to, QColor colour) {
  painter.setPen(QPen(colour, 3, Qt::SolidLine, Qt::RoundCap));
  painter.drawLine(from, to);
  // Builds the unit direction and its perpendicular: from (12,12) to (21,13) the length is about
  // 9.06, so the direction is about (0.99, 0.11). The head's tip lies 4 past `to`, and its base
  // lies 3 behind it and is 8 wide.
  QPointF direction = (to - from) / std::hypot(to.x() - from.x(), to.y() - from.y());
  QPointF normal(-direction.y(), direction.x());
  QPainterPath head;
  head.moveTo(to + direction * 4);
  head.lineTo(to - direction * 3 + normal * 4);
  head.lineTo(to - direction * 3 - normal * 4);
  head.closeSubpath();
  painter.setPen(Qt::NoPen);
  painter.setBrush(colour);
  painter.drawPath(head);
}

QIcon DrawIcon(bool into_disk) {
  QPixmap pixmap(kSize, kSize);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  DrawDatabase(painter);
  DrawDisk(painter);
  if (into_disk) {
    DrawArrow(painter, QPointF(12, 12), QPointF(21, 13), QColor(30, 150, 40));
  } else {
    DrawArrow(painter, QPointF(21, 14), QPointF(12, 13), QColor(210, 110, 20));
  }
  return QIcon(pixmap);
}

}  // namespace

QIcon BackupIcon() { return DrawIcon(true); }

QIcon RestoreIcon() { return DrawIcon(false); }

}  // namespace qs::app
