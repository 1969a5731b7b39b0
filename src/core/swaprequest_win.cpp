// Windows only (no Qt here): see swaprequest_win.h.
#include "core/swaprequest_win.h"

#include <map>

namespace {
const std::wstring WaitFor = L"--wait-for";
const std::wstring Program = L"--program";
const std::wstring NewProgram = L"--new";
const std::wstring Previous = L"--previous";
const std::wstring Marker = L"--marker";
const std::wstring WaitSeconds = L"--wait-seconds";
const std::wstring Log = L"--log";
const std::wstring FullScreen = L"--full-screen";

// A whole decimal number, nothing else; false when it is not one or does
// not fit.
bool parseNumber(const std::wstring &text, unsigned long long &value) {
  // At most 19 digits keeps the value below 10^19, so the multiply-and-add cannot overflow an
  // unsigned long long.
  if (text.empty() || text.size() > 19) return false;
  value = 0;
  for (wchar_t c : text) {
    if (c < L'0' || c > L'9') return false;
    value = value * 10 + static_cast<unsigned long long>(c - L'0');
  }
  return true;
}
}  // namespace

std::vector<std::wstring> SwapArguments(const TSwapRequest &r) {
  // Each option is followed by its value in a fixed order; --full-screen is a bare flag, added
  // only when set.
  std::vector<std::wstring> arguments = {
      WaitFor, std::to_wstring(r.oldProcessHandle), Program, r.programPath,
      NewProgram, r.newProgramPath, Previous, r.previousPath, Marker, r.markerPath,
      WaitSeconds, std::to_wstring(r.markerWaitSeconds), Log, r.logPath};
  if (r.fullScreen) arguments.push_back(FullScreen);
  return arguments;
}

bool ParseSwapRequest(const std::vector<std::wstring> &arguments, TSwapRequest &request,
                      std::wstring &error) {
  // Each path option points at the field it fills, so one lookup stores any of them.
  std::map<std::wstring, std::wstring *> paths = {
      {Program, &request.programPath}, {NewProgram, &request.newProgramPath},
      {Previous, &request.previousPath}, {Marker, &request.markerPath}, {Log, &request.logPath}};
  std::map<std::wstring, bool> seen;
  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::wstring &option = arguments[i];
    // Every option, known or not, is recorded as seen, so a repeat of any of them is rejected.
    if (seen[option]) {
      error = L"option given twice: " + option;
      return false;
    }
    seen[option] = true;
    if (option == FullScreen) {
      request.fullScreen = true;
      continue;
    }
    // Every option except --full-screen takes the next argument as its value, and i skips past it.
    if (i + 1 >= arguments.size()) {
      error = L"option without its value: " + option;
      return false;
    }
    const std::wstring &value = arguments[++i];
    unsigned long long number = 0;
    if (auto path = paths.find(option); path != paths.end()) {
      *path->second = value;
    } else if (option == WaitFor && parseNumber(value, number) && number != 0) {
      request.oldProcessHandle = static_cast<std::uintptr_t>(number);
    } else if (option == WaitSeconds && parseNumber(value, number) && number <= 3600) {
      request.markerWaitSeconds = static_cast<int>(number);
    } else {
      error = L"unknown option or bad value: " + option + L" " + value;
      return false;
    }
  }
  // --log and --full-screen are the only optional ones.
  for (const std::wstring &required : {WaitFor, Program, NewProgram, Previous, Marker, WaitSeconds}) {
    if (!seen[required]) {
      error = L"missing option: " + required;
      return false;
    }
  }
  for (const auto &[option, path] : paths) {
    // A path option given with an empty value is refused, except --log, which may be empty.
    if (option != Log && path->empty()) {
      error = L"empty path: " + option;
      return false;
    }
  }
  return true;
}
