#pragma once
// Windows only (no Qt here): what the program that downloaded an update
// tells the update swap program (src/updateswap, korvane-swap.exe) on its
// command line, and how the swap program reads it back. One definition for
// both sides, so the option names cannot drift apart:
//   --wait-for HANDLE   the decimal value of a handle to the old process
//                       (SYNCHRONIZE access) that the swap program inherits:
//                       a process id may name another process once the old
//                       one has ended, a handle keeps naming that process
//   --program PATH      the program file to replace
//   --new PATH          the downloaded program (<name>.newer.exe)
//   --previous PATH     where the old file is kept (<name>.previous)
//   --marker PATH       the started marker the new program writes
//   --wait-seconds N    how long the new program has to write it
//   --log PATH          the swap program's own log (recreated each time)
//   --full-screen       the program is restarted with --full-screen too
#include <cstdint>
#include <string>
#include <vector>

struct TSwapRequest {
  std::uintptr_t oldProcessHandle = 0;
  std::wstring programPath;
  std::wstring newProgramPath;
  std::wstring previousPath;
  std::wstring markerPath;
  std::wstring logPath;
  int markerWaitSeconds = 0;
  bool fullScreen = false;
};

// The options above for request (the program name is not among them).
std::vector<std::wstring> SwapArguments(const TSwapRequest &request);

// Reads the options back. False, with the reason in error, when one is
// unknown, given twice, lacks its value, or a required one is missing.
bool ParseSwapRequest(const std::vector<std::wstring> &arguments, TSwapRequest &request,
                      std::wstring &error);
