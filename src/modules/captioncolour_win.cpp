// Windows only (no Qt here): the active title bar's system colour.
#include "modules/captioncolour_win.h"

#include <windows.h>

unsigned long ActiveCaptionColourWin() { return GetSysColor(COLOR_ACTIVECAPTION); }
