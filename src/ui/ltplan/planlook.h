#pragma once
// Colours and fonts of the winding plan screens. Colour numbers of the
// shop's screen definitions are stored blue-green-red (15780518 is
// RGB(166,202,240)); BgrColour turns them into a QColor.
#include <QColor>
#include <QFont>

#include "production/planstatus.h"

QColor BgrColour(int bgr);
inline QColor ToColour(const TRgb &rgb) { return QColor(rgb.r, rgb.g, rgb.b); }

// Grid colours of the three plan grids.
inline constexpr int kBFPlanAlternateBgr = 15856113;  // RGB(241,241,241)
inline constexpr int kGridColourBgr = 16316664;       // RGB(248,248,248)
inline constexpr int kGridAlternateBgr = 14471633;    // RGB(209,209,220)
inline constexpr int kThreeShiftsBgr = 7979775;       // RGB(255,194,121)
inline constexpr int kTwoShiftsBgr = 11205119;        // RGB(255,249,170)

// The grids' text font (微软雅黑 Light), the number font (Courier New) and
// the title font (楷体), each with fall-backs for terminals without them.
QFont GridFont(int pixelSize = 16);
QFont NumberFont(int pixelSize = 16, bool bold = false);
QFont TitleFont(int pixelSize = 21);
