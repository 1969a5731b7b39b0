/*
 * Builds the colours and fonts of the plan screens. BgrColour unpacks an integer stored
 * blue-green-red, and the three font makers share FontOf, which sets a family list so Qt uses the
 * first family that is installed.
 */
#include "ui/ltplan/planlook.h"

#include <QStringList>

// The low byte is red, the next green and the third blue; bits above 23 are dropped.
QColor BgrColour(int bgr) { return QColor(bgr & 0xff, (bgr >> 8) & 0xff, (bgr >> 16) & 0xff); }

namespace {
QFont FontOf(const QStringList &families, int pixelSize, bool bold) {
  QFont font;
  font.setFamilies(families);
  font.setPixelSize(pixelSize);
  font.setBold(bold);
  return font;
}
}  // namespace

QFont GridFont(int pixelSize) {
  return FontOf({QStringLiteral("微软雅黑 Light"), QStringLiteral("Microsoft YaHei Light"),
                 QStringLiteral("Microsoft YaHei"), QStringLiteral("WenQuanYi Micro Hei"),
                 QStringLiteral("Noto Sans CJK SC")},
                pixelSize, false);
}

QFont NumberFont(int pixelSize, bool bold) {
  return FontOf({QStringLiteral("Courier New"), QStringLiteral("Liberation Mono"),
                 QStringLiteral("Noto Sans Mono CJK SC")},
                pixelSize, bold);
}

QFont TitleFont(int pixelSize) {
  return FontOf({QStringLiteral("楷体"), QStringLiteral("KaiTi"), QStringLiteral("AR PL UKai CN"),
                 QStringLiteral("Noto Serif CJK SC")},
                pixelSize, true);
}
