// korvane-swap.exe: the update swap program (programswap_win.h). A
// windowless Win32 program: korvane.exe carries it as a resource, writes
// it to the data folder at each update and starts it with the options of
// core/swaprequest_win.h. Exit code: 0 installed, 1 rolled back, 2 bad
// options, 3 a step failed and the old program was started again.
#include <windows.h>
#include <shellapi.h>

#include <string>
#include <vector>

#include "core/swaprequest_win.h"
#include "updateswap/programswap_win.h"
#include "updateswap/swaplog_win.h"

namespace {
constexpr int BadOptions = 2;

std::vector<std::wstring> optionsOfCommandLine() {
  int count = 0;
  wchar_t **words = CommandLineToArgvW(GetCommandLineW(), &count);
  std::vector<std::wstring> options;
  // The first word is the program itself.
  for (int i = 1; words != nullptr && i < count; ++i) options.emplace_back(words[i]);
  LocalFree(words);
  return options;
}
}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  TSwapRequest request;
  std::wstring error;
  if (!ParseSwapRequest(optionsOfCommandLine(), request, error)) {
    // Whatever log it was given may be among the bad options: nothing
    // runs, the old program is not touched.
    TSwapLog log(request.logPath);
    log.Line(L"korvane-swap: " + error);
    return BadOptions;
  }
  TSwapLog log(request.logPath);
  TProgramSwap swap(request, log);
  return static_cast<int>(swap.Run());
}
