/*
 * Turns text into a grid of QR modules through libqrencode and paints it. Encode copies the
 * library's module bytes into m_modules, and Paint scales that grid plus the quiet zone into a
 * square inside a box.
 */
#include "report/qrcode.h"

#include <qrencode.h>

#include <QPainter>
#include <QRectF>

TQrCode TQrCode::Encode(const QString &text) {
  const QByteArray bytes = text.toUtf8();
  QRcode *code = QRcode_encodeData(int(bytes.size()),
                                   reinterpret_cast<const unsigned char *>(bytes.constData()), 0,
                                   QR_ECLEVEL_M);
  TQrCode result;
  if (!code) return result;
  result.m_size = code->width;
  result.m_modules.resize(size_t(code->width) * size_t(code->width));
  // Only bit 0 of each libqrencode byte marks a dark module; the other bits hold the library's own
  // flags.
  for (size_t i = 0; i < result.m_modules.size(); ++i) result.m_modules[i] = code->data[i] & 1;
  QRcode_free(code);
  return result;
}

void TQrCode::Paint(QPainter &painter, const QRectF &box) const {
  if (IsNull()) return;
  const int modules = m_size + 2 * kQuietZone;
  const qreal side = qMin(box.width(), box.height());
  // For example, a 21-module code in a 100-unit box spans 29 modules, so each is 100/29, about
  // 3.45 units.
  const qreal unit = side / modules;
  const QPointF origin(box.center().x() - side / 2, box.center().y() - side / 2);
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing, false);
  // This white square also covers the quiet zone, so only the dark modules need drawing.
  painter.fillRect(QRectF(origin, QSizeF(side, side)), Qt::white);
  // One rectangle per horizontal run of dark modules: fewer shapes, and no
  // hairline seams between neighbours when rasterised.
  for (int y = 0; y < m_size; ++y) {
    for (int x = 0; x < m_size;) {
      if (!Dark(x, y)) {
        ++x;
        continue;
      }
      int end = x;
      while (end < m_size && Dark(end, y)) ++end;
      painter.fillRect(QRectF(origin.x() + (x + kQuietZone) * unit,
                              origin.y() + (y + kQuietZone) * unit, (end - x) * unit, unit),
                       Qt::black);
      x = end;
    }
  }
  painter.restore();
}
