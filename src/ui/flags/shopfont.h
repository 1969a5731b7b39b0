#pragma once
// The shop terminals' screen face, "微软雅黑", at a pixel size.
#include <QFont>
#include <QString>

inline QFont ShopFont(QFont font, int pixels) {
  font.setFamily(QStringLiteral("微软雅黑"));
  font.setPixelSize(pixels);
  return font;
}
