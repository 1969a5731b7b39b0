#include "modules/captioncolour.h"

#include <QApplication>
#include <QPalette>

#ifdef _WIN32
#include "modules/captioncolour_win.h"

QColor ActiveCaptionColour() {
  // A COLORREF keeps blue in its high byte: never hand it to QColor(int).
  const unsigned long colour = ActiveCaptionColourWin();
  return QColor(int(colour & 0xFF), int((colour >> 8) & 0xFF), int((colour >> 16) & 0xFF));
}
#else
QColor ActiveCaptionColour() {
  return QApplication::palette().color(QPalette::Active, QPalette::Highlight);
}
#endif
