/*
 * Paints each picture with vector strokes on a transparent square pixmap. Coordinates are
 * fractions of the side length, with y growing downwards, so one set of numbers serves every size.
 * Each case sets its own pen and brush before it draws, since the painter starts with its
 * defaults.
 */
#include "app/tool_pictures.h"

#include <QPainter>
#include <QPixmap>

QIcon DrawPicture(Picture kind, int size) {
  QPixmap pixmap(size, size);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  const QColor ink(40, 60, 110);
  const qreal s = size;
  switch (kind) {
    case Picture::Pin:
      // This width is in fixed pixels, while the other pens grow with the picture.
      p.setPen(QPen(ink, 1.5));
      p.setBrush(QColor(200, 40, 40));
      p.drawEllipse(QPointF(s * 0.5, s * 0.3), s * 0.22, s * 0.22);
      p.drawLine(QPointF(s * 0.5, s * 0.52), QPointF(s * 0.5, s * 0.95));
      break;
    case Picture::About:
      p.setPen(Qt::NoPen);
      p.setBrush(ink);
      p.drawEllipse(QPointF(s * 0.5, s * 0.5), s * 0.47, s * 0.47);
      p.setPen(QPen(Qt::white, s * 0.14, Qt::SolidLine, Qt::RoundCap));
      // The round cap turns this point into a dot as wide as the pen, 0.14 of the side.
      p.drawPoint(QPointF(s * 0.5, s * 0.28));
      p.drawLine(QPointF(s * 0.5, s * 0.45), QPointF(s * 0.5, s * 0.75));
      break;
    case Picture::Close:
      p.setPen(QPen(QColor(170, 30, 30), s * 0.16, Qt::SolidLine, Qt::RoundCap));
      p.drawLine(QPointF(s * 0.2, s * 0.2), QPointF(s * 0.8, s * 0.8));
      p.drawLine(QPointF(s * 0.8, s * 0.2), QPointF(s * 0.2, s * 0.8));
      break;
    case Picture::Menu:
      p.setPen(QPen(ink, s * 0.12, Qt::SolidLine, Qt::RoundCap));
      for (const qreal y : {0.25, 0.5, 0.75})
        p.drawLine(QPointF(s * 0.15, s * y), QPointF(s * 0.85, s * y));
      break;
    case Picture::Speaker: {
      p.setPen(Qt::NoPen);
      p.setBrush(ink);
      const QPointF cone[] = {{s * 0.1, s * 0.38},  {s * 0.3, s * 0.38}, {s * 0.55, s * 0.15},
                              {s * 0.55, s * 0.85}, {s * 0.3, s * 0.62}, {s * 0.1, s * 0.62}};
      p.drawPolygon(cone, 6);
      p.setBrush(Qt::NoBrush);
      p.setPen(QPen(ink, s * 0.08, Qt::SolidLine, Qt::RoundCap));
      // Angles count in sixteenths of a degree, anticlockwise from three o'clock. Starting at -50
      // and spanning 100 degrees gives a wave that opens around the right-hand side, level with
      // the cone's middle.
      p.drawArc(QRectF(s * 0.45, s * 0.3, s * 0.3, s * 0.4), -50 * 16, 100 * 16);
      p.drawArc(QRectF(s * 0.4, s * 0.15, s * 0.5, s * 0.7), -50 * 16, 100 * 16);
      break;
    }
  }
  return QIcon(pixmap);
}
