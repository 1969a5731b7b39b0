#pragma once
// Windows only: a system error box owned by no window, on top of the
// desktop, that the user has to close.
#include <string>

void ShowStartupFailureWin(const std::wstring &caption, const std::wstring &text);
