#pragma once
// Windows only: the system colour COLOR_ACTIVECAPTION as a COLORREF
// (0x00BBGGRR: red in the lowest byte).
unsigned long ActiveCaptionColourWin();
