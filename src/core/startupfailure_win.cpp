// Windows only (no Qt here): the start-up failure box.
#include "core/startupfailure_win.h"

#include <windows.h>

void ShowStartupFailureWin(const std::wstring &caption, const std::wstring &text) {
  MessageBoxW(nullptr, text.c_str(), caption.c_str(),
              MB_OK | MB_ICONERROR | MB_TOPMOST | MB_SETFOREGROUND);
}
