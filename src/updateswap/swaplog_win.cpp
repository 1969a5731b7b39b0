// Windows only (no Qt here): see swaplog_win.h.
#include "updateswap/swaplog_win.h"

#include <cwchar>

namespace {
// Converts in two passes: the first call, with no buffer, returns the byte count needed, and the
// second fills a string of exactly that size. The length is passed explicitly, so no terminating
// zero is written. Empty text or a failed conversion gives an empty result.
std::string utf8(const std::wstring &text) {
  const int length = static_cast<int>(text.size());
  const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), length, nullptr, 0, nullptr, nullptr);
  if (size <= 0) return {};
  std::string bytes(static_cast<size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), length, bytes.data(), size, nullptr, nullptr);
  return bytes;
}

// Builds the prefix of each log line: a fixed-width local timestamp and a space, 24 characters.
// The 32-character buffer holds that text plus its terminator.
std::wstring now() {
  SYSTEMTIME t = {};
  GetLocalTime(&t);
  wchar_t text[32] = {};
  swprintf(text, 32, L"%04u-%02u-%02u %02u:%02u:%02u.%03u ", t.wYear, t.wMonth, t.wDay, t.wHour,
           t.wMinute, t.wSecond, t.wMilliseconds);
  return text;
}

// Windows allocates the message buffer, and it is freed here. Trailing CR, LF and spaces are
// trimmed. When the system has no text for the code, only the number is shown.
std::wstring errorText(DWORD code) {
  wchar_t *message = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<wchar_t *>(&message), 0, nullptr);
  std::wstring text = length > 0 && message != nullptr ? std::wstring(message, length) : L"";
  LocalFree(message);
  while (!text.empty() && (text.back() == L'\r' || text.back() == L'\n' || text.back() == L' '))
    text.pop_back();
  return L"错误 " + std::to_wstring(code) + (text.empty() ? L"" : L"：" + text);
}
}  // namespace

TSwapLog::TSwapLog(const std::wstring &path) {
  if (path.empty()) return;
  m_file = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

TSwapLog::~TSwapLog() {
  if (m_file != INVALID_HANDLE_VALUE) CloseHandle(m_file);
}

void TSwapLog::Line(const std::wstring &text) {
  // Without an open file every line is dropped. The result of WriteFile is ignored, so a failed
  // write never stops the swap.
  if (m_file == INVALID_HANDLE_VALUE) return;
  const std::string bytes = utf8(now() + text + L"\r\n");
  DWORD written = 0;
  WriteFile(m_file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
}

void TSwapLog::Failure(const std::wstring &text) {
  // The code is read before any string is built, because the calls in errorText can replace the
  // caller's last error.
  const DWORD code = GetLastError();
  Line(text + L"（" + errorText(code) + L"）");
}
