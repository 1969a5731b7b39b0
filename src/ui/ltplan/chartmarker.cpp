/*
 * Draws a square point-marker image. Cross, diagonalCross and star are stroked with a 2-pixel pen;
 * the other styles are filled through the path that MarkerPath builds, with a darker 1-pixel edge.
 * An unknown style gives an empty path, which leaves the image transparent.
 */
#include "ui/ltplan/chartmarker.h"

#include <QPainter>
#include <QPainterPath>

namespace {

// The shapes are inset by half a pixel to one pixel, so their antialiased edges stay inside the
// image.
QPainterPath MarkerPath(const QString &style, qreal s) {
  QPainterPath path;
  const qreal m = s / 2;
  if (style == u"triangle") {
    path.moveTo(m, 1);
    path.lineTo(s - 1, s - 1);
    path.lineTo(1, s - 1);
    path.closeSubpath();
  } else if (style == u"diamond") {
    path.moveTo(m, 0.5);
    path.lineTo(s - 0.5, m);
    path.lineTo(m, s - 0.5);
    path.lineTo(0.5, m);
    path.closeSubpath();
  } else if (style == u"circle") {
    path.addEllipse(QRectF(1, 1, s - 2, s - 2));
  } else if (style == u"square") {
    path.addRect(QRectF(1, 1, s - 2, s - 2));
  }
  return path;
}

}  // namespace

QImage ChartMarkerImage(const QString &style, const QColor &colour, int size) {
  // Filled transparent, so only the drawn shape shows over the chart.
  QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  const qreal s = size;
  // star sets both flags and so draws the straight and the diagonal cross together.
  const bool straight = style == u"cross" || style == u"star";
  const bool diagonal = style == u"diagonalCross" || style == u"star";
  if (straight || diagonal) {
    painter.setPen(QPen(colour, 2));
    if (straight) {
      painter.drawLine(QPointF(s / 2, 1), QPointF(s / 2, s - 1));
      painter.drawLine(QPointF(1, s / 2), QPointF(s - 1, s / 2));
    }
    if (diagonal) {
      painter.drawLine(QPointF(2, 2), QPointF(s - 2, s - 2));
      painter.drawLine(QPointF(2, s - 2), QPointF(s - 2, 2));
    }
  } else {
    painter.setPen(QPen(colour.darker(150), 1));
    painter.setBrush(colour);
    painter.drawPath(MarkerPath(style, s));
  }
  return image;
}
