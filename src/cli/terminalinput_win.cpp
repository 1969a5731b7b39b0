/*
 * Console input on Windows: a console is read as UTF-16 with echo off and converted to UTF-8,
 * while redirected standard input falls back to ReadInputLine.
 */
#include <windows.h>

#include <cstdio>

#include "cli/terminalinput.h"

namespace {
HANDLE Input() { return GetStdHandle(STD_INPUT_HANDLE); }
}  // namespace

bool StandardInputIsTerminal() {
  DWORD mode = 0;
  return GetConsoleMode(Input(), &mode) != 0;
}

// Read as UTF-16 from the console itself, so a password in Chinese arrives
// whatever the console's code page is.
bool ReadHiddenLine(std::string &line) {
  line.clear();
  HANDLE input = Input();
  DWORD saved = 0;
  // Without a console mode the input is redirected and is read as bytes.
  if (!GetConsoleMode(input, &saved)) return ReadInputLine(line);
  SetConsoleMode(input, (saved & ~DWORD(ENABLE_ECHO_INPUT)) | ENABLE_LINE_INPUT);
  std::wstring typed;
  wchar_t buffer[256];
  DWORD count = 0;
  bool ended = false;
  while (!ended && ReadConsoleW(input, buffer, 256, &count, nullptr) && count > 0) {
    for (DWORD i = 0; i < count && !ended; ++i) {
      if (buffer[i] == L'\n') ended = true;
      else if (buffer[i] != L'\r') typed.push_back(buffer[i]);
    }
  }
  SetConsoleMode(input, saved);
  // With echo off, the Enter key showed no line break, so one is written to standard error.
  std::fputs("\n", stderr);
  if (!typed.empty()) {
    const int size = WideCharToMultiByte(CP_UTF8, 0, typed.data(), int(typed.size()), nullptr, 0,
                                         nullptr, nullptr);
    line.resize(size_t(size));
    WideCharToMultiByte(CP_UTF8, 0, typed.data(), int(typed.size()), line.data(), size, nullptr,
                        nullptr);
  }
  // True on Enter even with nothing typed; false only when input ended before any character.
  return ended || !typed.empty();
}
