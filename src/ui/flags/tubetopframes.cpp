/*
 * Makes the tube-top frames by reverse mapping: each target pixel looks up its rotated source
 * position and takes the nearest pixel there. The frame index steps up or down by the direction
 * text and wraps.
 */
#include "ui/flags/tubetopframes.h"

#include <QString>
#include <cmath>
#include <numbers>

namespace {
const QString kClockwise = QStringLiteral("顺时针↻");
}

QImage RotatedTubeTop(const QImage &frame0, int k) {
  const QImage source = frame0.convertToFormat(QImage::Format_ARGB32);
  QImage target(source.size(), QImage::Format_ARGB32);
  // Angle of frame k; for k = 5: 5 × 2π / 30 = π/3, i.e. 60 degrees.
  const double theta = k * 2 * std::numbers::pi / kTubeTopFrames;
  const double c = std::cos(theta), s = std::sin(theta);
  const int width = source.width(), height = source.height();
  const int cx = width / 2, cy = height / 2;
  const QRgb outside = source.pixel(0, 0);
  for (int y = 0; y < height; ++y) {
    auto *line = reinterpret_cast<QRgb *>(target.scanLine(y));
    const int dy = y - cy;
    for (int x = 0; x < width; ++x) {
      const int dx = x - cx;
      // Rounding to the nearest source pixel leaves no target pixel unfilled, which a forward
      // mapping could.
      const int sx = cx + int(std::lround(dx * c - dy * s));
      const int sy = cy + int(std::lround(dx * s + dy * c));
      line[x] = sx >= 0 && sx < width && sy >= 0 && sy < height
                    ? reinterpret_cast<const QRgb *>(source.constScanLine(sy))[sx]
                    : outside;
    }
  }
  return target;
}

int NextTubeTopFrame(int k, const QString &directionText) {
  if (directionText == kClockwise) return (k + 1) % kTubeTopFrames;
  // Adding kTubeTopFrames keeps the left operand non-negative for k ≥ 0, so k = 0 gives (0 + 30 −
  // 1) % 30 = 29.
  return (k + kTubeTopFrames - 1) % kTubeTopFrames;
}
