#pragma once
// The point markers of the tube statistics chart, painted by us because
// Qt's line series draw no cross or star markers: cross, diagonalCross,
// star, triangle, diamond, circle or square, size x size pixels, filled
// with colour.
#include <QColor>
#include <QImage>
#include <QString>

QImage ChartMarkerImage(const QString &style, const QColor &colour, int size);
