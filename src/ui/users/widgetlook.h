#pragma once
// Shared looks of the account screens.
#include <QColor>

class QLineEdit;
class QString;
class QWidget;

// Read-only edits and views take the button-face colour as background;
// editable ones their own colour (invalid = the default).
void SetReadOnlyLook(QWidget *widget, bool readOnly, const QColor &editableColour = QColor());

// Puts a swiped card number into the card field. A number longer than the
// field (and its column) takes is refused with a message instead of being
// cut to another card's number; false then.
bool PutSwipedCard(QLineEdit *cardEdit, const QString &cardNumber);
