#pragma once
// Shared looks of the account screens.
#include <QColor>

class QWidget;

// Read-only edits and views take the button-face colour as background;
// editable ones their own colour (invalid = the default).
void SetReadOnlyLook(QWidget *widget, bool readOnly, const QColor &editableColour = QColor());
