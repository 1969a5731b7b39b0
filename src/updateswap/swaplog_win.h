#pragma once
// Windows only (no Qt here): the update swap program's own log, one line a
// step with the local time, UTF-8, recreated at each swap. Whoever looks
// into a terminal that came back with its previous program reads there
// why. Without a file (none given, or it cannot be made) lines go nowhere:
// the swap itself never depends on its log.
#include <windows.h>

#include <string>

class TSwapLog {
 public:
  explicit TSwapLog(const std::wstring &path);
  ~TSwapLog();
  TSwapLog(const TSwapLog &) = delete;
  TSwapLog &operator=(const TSwapLog &) = delete;

  void Line(const std::wstring &text);
  // text followed by the last Win32 error's number and text.
  void Failure(const std::wstring &text);

 private:
  HANDLE m_file = INVALID_HANDLE_VALUE;
};
