#include "data/updateinstaller_win.h"

#include <windows.h>

#include <vector>

namespace {

constexpr int MarkerWaitSeconds = 30;

// A path for the batch file: double-quoted, every % doubled (a batch file
// reads %% as one %). Windows paths cannot contain a double quote.
std::wstring quoted(const std::wstring &path) {
  std::wstring text = L"\"";
  for (wchar_t c : path) {
    if (c == L'%') text += L'%';
    text += c;
  }
  return text + L"\"";
}

// A path inside a single-quoted PowerShell string: PowerShell takes the
// typographic single quotes for quotes too, and any of them is written
// twice; % doubled for the batch file as above.
std::wstring powerShellQuoted(const std::wstring &path) {
  std::wstring text = L"'";
  for (wchar_t c : path) {
    if (c == L'\'' || c == L'\u2018' || c == L'\u2019' || c == L'\u201A' || c == L'\u201B')
      text += c;
    if (c == L'%') text += L'%';
    text += c;
  }
  return text + L"'";
}

std::wstring fileNameOf(const std::wstring &path) {
  const size_t slash = path.find_last_of(L"\\/");
  return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

std::wstring baseNameOf(const std::wstring &path) {
  const std::wstring name = fileNameOf(path);
  const size_t dot = name.find_last_of(L'.');
  return dot == std::wstring::npos || dot == 0 ? name : name.substr(0, dot);
}

// A tool of the system folder, quoted; never looked up on the PATH, which
// the batch file inherits from the program.
std::wstring systemTool(const TWinInstallRequest &r, const wchar_t *name) {
  return quoted(r.systemFolder + L"\\" + name);
}

// Starts the new program and writes its process id into processIdPath:
// "start" cannot tell the id, and only that process may be stopped later.
std::wstring startNewProgram(const TWinInstallRequest &r, const std::wstring &arguments) {
  const std::wstring pidFile = quoted(r.processIdPath);
  std::wstring t;
  t += L"set \"newpid=\"\r\n";
  t += L"if exist " + pidFile + L" del /F /Q " + pidFile + L"\r\n";
  t += systemTool(r, L"WindowsPowerShell\\v1.0\\powershell.exe") +
       L" -NoProfile -NonInteractive -Command \"[IO.File]::WriteAllText(" +
       powerShellQuoted(r.processIdPath) + L", [string]([Diagnostics.Process]::Start(" +
       powerShellQuoted(r.programPath) + L", '" + arguments + L"').Id))\" > nul 2>&1\r\n";
  t += L"if exist " + pidFile + L" set /p newpid=<" + pidFile + L"\r\n";
  t += L"if exist " + pidFile + L" del /F /Q " + pidFile + L"\r\n";
  return t;
}

std::wstring batchText(const TWinInstallRequest &r) {
  const std::wstring pid = std::to_wstring(r.oldProcessId);
  const std::wstring program = quoted(r.programPath);
  const std::wstring previous = quoted(r.previousPath);
  const std::wstring marker = quoted(r.markerPath);
  const std::wstring newProgram = quoted(r.newProgramPath);
  const std::wstring arguments = r.fullScreen ? L"--skip-upgrade --full-screen" : L"--skip-upgrade";
  const std::wstring startOld = L"start /B \"\" " + program + L" " + arguments + L"\r\n";
  const std::wstring pause =
      systemTool(r, L"PING.EXE") + L" 127.0.0.1 -n 2 -w 1000 > nul\r\n";
  std::wstring t;
  t += L"@echo off\r\n";
  t += L"setlocal EnableExtensions DisableDelayedExpansion\r\n";
  // 1. Wait for the old process to end (it holds the card reader and the
  //    single-instance lock until then).
  t += L":waitold\r\n";
  t += systemTool(r, L"tasklist.exe") + L" /FI \"PID eq " + pid + L"\" /FO CSV /NH 2>nul | " +
       systemTool(r, L"find.exe") + L" \"\"\"" + pid + L"\"\"\" > nul\r\n";
  t += L"if errorlevel 1 goto oldended\r\n";
  t += pause;
  t += L"goto waitold\r\n";
  t += L":oldended\r\n";
  // 2. Keep one previous program, put the new one in place.
  t += L"if exist " + marker + L" del /F /Q " + marker + L"\r\n";
  t += L"if exist " + previous + L" del /F /Q " + previous + L"\r\n";
  t += L"MOVE /Y " + program + L" " + previous + L" > nul\r\n";
  t += L"if errorlevel 1 goto startold\r\n";
  t += L"MOVE /Y " + newProgram + L" " + program + L" > nul\r\n";
  t += L"if errorlevel 1 goto restore\r\n";
  // 3. Start it, learn its id and wait for its marker.
  t += startNewProgram(r, arguments);
  t += L"if not defined newpid goto restore\r\n";
  t += L"set /a waited=0\r\n";
  t += L":waitmarker\r\n";
  t += L"if exist " + marker + L" goto done\r\n";
  t += L"set /a waited+=1\r\n";
  t += L"if %waited% GEQ " + std::to_wstring(MarkerWaitSeconds) + L" goto rollback\r\n";
  t += pause;
  t += L"goto waitmarker\r\n";
  // 4. No marker: stop the program started above (by its id, and only while
  //    that id still belongs to this program file's image) and bring the
  //    previous one back.
  t += L":rollback\r\n";
  t += systemTool(r, L"taskkill.exe") + L" /F /FI \"IMAGENAME eq " + fileNameOf(r.programPath) +
       L"\" /PID %newpid% > nul 2>&1\r\n";
  t += pause;
  t += L":restore\r\n";
  t += L"MOVE /Y " + previous + L" " + program + L" > nul\r\n";
  t += L":startold\r\n";
  t += L"if exist " + newProgram + L" del /F /Q " + newProgram + L"\r\n";
  t += startOld;
  // 5. The batch file deletes itself.
  t += L":done\r\n";
  t += L"start /B \"\" " + systemTool(r, L"cmd.exe") + L" /C del \"%~f0\" & exit /B\r\n";
  return t;
}

// Text in the OEM code page; false when a character has no exact form there.
bool toOemCodePage(const std::wstring &text, std::string &out) {
  const UINT codePage = GetOEMCP();
  // UTF-8 takes neither the best-fit flag nor the used-default flag.
  const bool utf8 = codePage == CP_UTF8;
  const DWORD flags = utf8 ? WC_ERR_INVALID_CHARS : WC_NO_BEST_FIT_CHARS;
  BOOL usedDefault = FALSE;
  LPBOOL usedDefaultFlag = utf8 ? nullptr : &usedDefault;
  const int length = static_cast<int>(text.size());
  const int size = WideCharToMultiByte(codePage, flags, text.data(), length, nullptr, 0, nullptr,
                                       usedDefaultFlag);
  if (size <= 0 || usedDefault) return false;
  out.assign(static_cast<size_t>(size), '\0');
  usedDefault = FALSE;
  const int written = WideCharToMultiByte(codePage, flags, text.data(), length, out.data(), size,
                                          nullptr, usedDefaultFlag);
  return written == size && !usedDefault;
}

std::wstring lastErrorText(const wchar_t *what) {
  return std::wstring(what) + L" (" + std::to_wstring(GetLastError()) + L")";
}

bool writeFile(const std::wstring &path, const std::string &content, std::wstring &error) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    error = lastErrorText(L"CreateFile");
    return false;
  }
  DWORD written = 0;
  const BOOL ok =
      WriteFile(file, content.data(), static_cast<DWORD>(content.size()), &written, nullptr);
  CloseHandle(file);
  if (!ok || written != content.size()) {
    error = lastErrorText(L"WriteFile");
    DeleteFileW(path.c_str());
    return false;
  }
  return true;
}

}  // namespace

bool BuildWinInstallerBatch(const TWinInstallRequest &request, std::string &batch,
                            std::wstring &error) {
  if (!toOemCodePage(batchText(request), batch)) {
    error =
        L"\u7a0b\u5e8f\u8def\u5f84\u542b\u6709\u5f53\u524d\u4ee3\u7801\u9875\u65e0\u6cd5\u8868"
        L"\u793a\u7684\u5b57\u7b26";
    return false;
  }
  return true;
}

bool StartWinInstaller(const TWinInstallRequest &request, std::wstring &error) {
  wchar_t systemFolder[MAX_PATH + 1] = {};
  const UINT systemLength = GetSystemDirectoryW(systemFolder, MAX_PATH + 1);
  if (systemLength == 0 || systemLength > MAX_PATH) {
    error = lastErrorText(L"GetSystemDirectory");
    return false;
  }
  wchar_t tempFolder[MAX_PATH + 1] = {};
  const DWORD tempLength = GetTempPathW(MAX_PATH + 1, tempFolder);
  if (tempLength == 0 || tempLength > MAX_PATH) {
    error = lastErrorText(L"GetTempPath");
    return false;
  }
  const std::wstring batchPath =
      std::wstring(tempFolder) + baseNameOf(request.programPath) + L".bat";
  TWinInstallRequest complete = request;
  complete.systemFolder = systemFolder;
  complete.processIdPath = batchPath + L".pid";

  std::string batch;
  if (!BuildWinInstallerBatch(complete, batch, error)) return false;
  if (!writeFile(batchPath, batch, error)) return false;

  const std::wstring interpreter = complete.systemFolder + L"\\cmd.exe";
  // /C ""path"": cmd strips the outer pair and keeps the path's own quotes.
  std::wstring commandLine = L"\"" + interpreter + L"\" /D /C \"\"" + batchPath + L"\"\"";
  std::vector<wchar_t> buffer(commandLine.begin(), commandLine.end());
  buffer.push_back(L'\0');

  STARTUPINFOW startup = {};
  startup.cb = sizeof(startup);
  startup.dwFlags = STARTF_USESHOWWINDOW;
  startup.wShowWindow = SW_HIDE;
  PROCESS_INFORMATION process = {};
  if (!CreateProcessW(interpreter.c_str(), buffer.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW,
                      nullptr, nullptr, &startup, &process)) {
    error = lastErrorText(L"CreateProcess");
    DeleteFileW(batchPath.c_str());
    return false;
  }
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return true;
}
