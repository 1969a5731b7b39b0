#pragma once
// Windows only (no Qt here): starts the update swap program
// (src/updateswap, korvane-swap.exe) that replaces the program file once
// this process has ended (see updateinstaller.h for its steps).
#include <string>

#include "core/swaprequest_win.h"

// Starts swapProgramPath with request's options and a handle to this
// process, which it inherits (no other handle is handed on), and returns
// at once. False, with a reason in error, when it cannot be started.
bool StartWinSwap(const std::wstring &swapProgramPath, TSwapRequest request, std::wstring &error);
