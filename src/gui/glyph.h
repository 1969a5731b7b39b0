#pragma once
// Button images from the PNG resources (":/images/<NAME>.png", e.g.
// "BTN_OK", "BTN_CANCEL", "BTN_CLOSE", "BTN_RETRY", "POWEROFF_ICON" and the
// module icons).
#include <QIcon>
#include <QPixmap>
#include <QString>

class QAbstractButton;

QPixmap LoadGlyphPixmap(const QString &resourceName);
void LoadGlyph(QAbstractButton *button, const QString &resourceName);
// Registers the compiled-in resources; call once at start (and in tests).
void InitResources();
