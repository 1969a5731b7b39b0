// Windows only (no Qt here): see programswap_win.h.
#include "updateswap/programswap_win.h"

#include <vector>

#include "core/commandline_win.h"

namespace {
// A file that was just released may stay locked a moment longer (the
// loader unmapping the image, a virus scanner reading the new file): moves
// are tried again for a few seconds before the swap gives up.
constexpr int MoveAttempts = 20;
constexpr DWORD MoveRetryMs = 250;
// How often the marker is looked for while the new program starts.
constexpr DWORD MarkerPollMs = 200;
// How long a stopped process may take to end and release its file.
constexpr DWORD StopWaitMs = 10000;

bool exists(const std::wstring &path) {
  return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool isTransient(DWORD error) {
  return error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION ||
         error == ERROR_LOCK_VIOLATION;
}

bool moveFile(const std::wstring &from, const std::wstring &to) {
  for (int attempt = 1;; ++attempt) {
    if (MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
      return true;
    if (attempt == MoveAttempts || !isTransient(GetLastError())) return false;
    Sleep(MoveRetryMs);
  }
}

void closeProcess(PROCESS_INFORMATION &process) {
  if (process.hThread) CloseHandle(process.hThread);
  if (process.hProcess) CloseHandle(process.hProcess);
  process = {};
}
}  // namespace

TProgramSwap::TProgramSwap(const TSwapRequest &request, TSwapLog &log)
    : m_request(request), m_log(log) {}

TSwapOutcome TProgramSwap::Run() {
  if (!waitForOldProgram()) return startOldProgram(TSwapOutcome::Failed);
  DeleteFileW(m_request.markerPath.c_str());
  if (!keepPrevious() || !moveNewIn()) return startOldProgram(TSwapOutcome::Failed);

  PROCESS_INFORMATION started = {};
  if (!startProgram(started)) return restorePrevious();
  const bool markerWritten = waitForMarker(started.hProcess);
  if (markerWritten) {
    m_log.Line(L"新程序已启动（进程 " + std::to_wstring(started.dwProcessId) + L"）");
    closeProcess(started);
    return TSwapOutcome::Installed;
  }
  stopProcess(started.hProcess);
  closeProcess(started);
  return restorePrevious();
}

bool TProgramSwap::waitForOldProgram() {
  m_log.Line(L"等待旧程序结束");
  const HANDLE old = reinterpret_cast<HANDLE>(m_request.oldProcessHandle);
  // No bound: the old program ends right after starting us, and while it
  // runs (or hangs on its way out) it still holds its file.
  const DWORD result = WaitForSingleObject(old, INFINITE);
  CloseHandle(old);
  if (result != WAIT_OBJECT_0) {
    m_log.Failure(L"无法等待旧程序");
    return false;
  }
  return true;
}

bool TProgramSwap::keepPrevious() {
  const std::wstring &program = m_request.programPath;
  const std::wstring &previous = m_request.previousPath;
  if (!DeleteFileW(previous.c_str()) && GetLastError() != ERROR_FILE_NOT_FOUND) {
    m_log.Failure(L"无法删除 " + previous);
    return false;
  }
  // A second name for the same file, so a program file exists at every
  // moment; a copy where the file system has no hard links (FAT).
  if (CreateHardLinkW(previous.c_str(), program.c_str(), nullptr) ||
      CopyFileW(program.c_str(), previous.c_str(), TRUE)) {
    m_log.Line(L"旧程序保存为 " + previous);
    return true;
  }
  m_log.Failure(L"无法保存旧程序为 " + previous);
  return false;
}

bool TProgramSwap::moveNewIn() {
  if (moveFile(m_request.newProgramPath, m_request.programPath)) {
    m_log.Line(L"新程序已替换 " + m_request.programPath);
    return true;
  }
  m_log.Failure(L"无法用 " + m_request.newProgramPath + L" 替换程序");
  return false;
}

bool TProgramSwap::startProgram(PROCESS_INFORMATION &started) {
  std::vector<std::wstring> arguments = {m_request.programPath, L"--skip-upgrade"};
  if (m_request.fullScreen) arguments.push_back(L"--full-screen");
  std::wstring line = CommandLineOf(arguments);
  std::vector<wchar_t> buffer(line.begin(), line.end());
  buffer.push_back(L'\0');
  STARTUPINFOW startup = {};
  startup.cb = sizeof(startup);
  // Nothing inherited: the handle to the old process stays ours. The
  // working folder is the old program's (it was handed on to us).
  if (CreateProcessW(m_request.programPath.c_str(), buffer.data(), nullptr, nullptr, FALSE, 0,
                     nullptr, nullptr, &startup, &started)) {
    m_log.Line(L"已启动 " + line);
    return true;
  }
  m_log.Failure(L"无法启动 " + line);
  return false;
}

bool TProgramSwap::waitForMarker(HANDLE newProcess) {
  const ULONGLONG deadline = GetTickCount64() + ULONGLONG(m_request.markerWaitSeconds) * 1000;
  m_log.Line(L"等待 " + m_request.markerPath);
  for (;;) {
    if (exists(m_request.markerPath)) return true;
    if (WaitForSingleObject(newProcess, MarkerPollMs) == WAIT_OBJECT_0) {
      // It may have written the marker just before it ended.
      if (exists(m_request.markerPath)) return true;
      DWORD code = 0;
      GetExitCodeProcess(newProcess, &code);
      m_log.Line(L"新程序未写启动标记就结束了（退出码 " + std::to_wstring(code) + L"）");
      return false;
    }
    if (GetTickCount64() >= deadline) {
      m_log.Line(L"新程序 " + std::to_wstring(m_request.markerWaitSeconds) + L" 秒内没有写启动标记");
      return false;
    }
  }
}

void TProgramSwap::stopProcess(HANDLE process) {
  if (WaitForSingleObject(process, 0) == WAIT_OBJECT_0) return;
  if (!TerminateProcess(process, 1)) m_log.Failure(L"无法结束新程序");
  if (WaitForSingleObject(process, StopWaitMs) != WAIT_OBJECT_0)
    m_log.Line(L"新程序没有结束");
  else
    m_log.Line(L"新程序已结束");
}

TSwapOutcome TProgramSwap::restorePrevious() {
  if (moveFile(m_request.previousPath, m_request.programPath))
    m_log.Line(L"已恢复旧程序");
  else
    m_log.Failure(L"无法恢复旧程序 " + m_request.previousPath);
  return startOldProgram(TSwapOutcome::RolledBack);
}

TSwapOutcome TProgramSwap::startOldProgram(TSwapOutcome outcome) {
  // The download is of no use any more; the program started below finds its
  // version still pending and records it as refused.
  if (exists(m_request.newProgramPath)) DeleteFileW(m_request.newProgramPath.c_str());
  PROCESS_INFORMATION started = {};
  if (startProgram(started)) closeProcess(started);
  return outcome;
}
