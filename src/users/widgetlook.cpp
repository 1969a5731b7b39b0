/*
 * Gives a widget the application palette's button colour as its input background when read-only,
 * and the standard one otherwise.
 */
#include "widgetlook.h"

#include <QApplication>
#include <QWidget>

void SetReadOnlyLook(QWidget *widget, bool readOnly) {
  const QPalette standard = QApplication::palette(widget);
  QPalette palette = widget->palette();
  palette.setColor(QPalette::Base, readOnly ? standard.color(QPalette::Button) : standard.color(QPalette::Base));
  widget->setPalette(palette);
}
