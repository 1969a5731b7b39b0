// Windows only (no Qt here): see commandline_win.h.
#include "core/commandline_win.h"

namespace {
bool needsQuotes(const std::wstring &argument) {
  return argument.empty() || argument.find_first_of(L" \t\n\v\"") != std::wstring::npos;
}
}  // namespace

std::wstring QuotedArgument(const std::wstring &argument) {
  if (!needsQuotes(argument)) return argument;
  // Backslashes are literal unless a double quote follows them: then each
  // one is doubled, and the quote itself gets one more.
  std::wstring quoted = L"\"";
  size_t backslashes = 0;
  for (wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    if (c == L'"') {
      quoted.append(backslashes * 2 + 1, L'\\');
    } else {
      quoted.append(backslashes, L'\\');
    }
    backslashes = 0;
    quoted += c;
  }
  // The closing quote follows: the trailing backslashes are doubled too.
  quoted.append(backslashes * 2, L'\\');
  return quoted + L"\"";
}

std::wstring CommandLineOf(const std::vector<std::wstring> &arguments) {
  std::wstring line;
  for (const std::wstring &argument : arguments) {
    if (!line.empty()) line += L' ';
    line += QuotedArgument(argument);
  }
  return line;
}
