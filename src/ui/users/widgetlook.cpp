/*
 * Helpers shared by the account screens: a background colour marking a widget read-only or
 * editable, and checked entry of a swiped card number into its field.
 */
#include "ui/users/widgetlook.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QLineEdit>
#include <QWidget>

#include "core/format.h"
#include "core/messagebox.h"

namespace {
const QString kCardTooLong = QStringLiteral("卡号超过%d个字符，不能使用");

void SetBase(QWidget *widget, const QColor &colour) {
  QPalette palette = widget->palette();
  palette.setColor(QPalette::Base, colour);
  widget->setPalette(palette);
}
}  // namespace

void SetReadOnlyLook(QWidget *widget, bool readOnly, const QColor &editableColour) {
  const QPalette standard = QApplication::palette(widget);
  // Read-only takes the application palette's button colour for this widget; editable takes its
  // base colour unless a valid colour is given.
  QColor colour = standard.color(readOnly ? QPalette::Button : QPalette::Base);
  if (!readOnly && editableColour.isValid()) colour = editableColour;
  SetBase(widget, colour);
  // Under a style sheet palettes do not reach children, and a view draws
  // its background on its viewport.
  if (auto *area = qobject_cast<QAbstractScrollArea *>(widget)) SetBase(area->viewport(), colour);
}

bool PutSwipedCard(QLineEdit *cardEdit, const QString &cardNumber) {
  // A number longer than the field's maxLength is refused whole with a warning; Format puts the
  // limit in place of %d.
  if (cardNumber.size() > cardEdit->maxLength()) {
    ShowMessage(Format(kCardTooLong, {cardEdit->maxLength()}), MsgIcon::Warning);
    return false;
  }
  cardEdit->setText(cardNumber);
  return true;
}
