#pragma once
// The colour of an active window's title bar, which module title bars
// take: the system's own on Windows, the palette's highlight elsewhere.
#include <QColor>

QColor ActiveCaptionColour();
