// Windows only (no Qt here): see updateinstaller_win.h.
#include "data/updateinstaller_win.h"

#include <windows.h>

#include <vector>

#include "core/commandline_win.h"

namespace {
std::wstring lastErrorText(const wchar_t *what) {
  return std::wstring(what) + L" (" + std::to_wstring(GetLastError()) + L")";
}

// A handle to this process that a child inherits: waiting on it is all
// the swap program may do with it.
HANDLE inheritableSelf() {
  HANDLE self = nullptr;
  if (!DuplicateHandle(GetCurrentProcess(), GetCurrentProcess(), GetCurrentProcess(), &self,
                       SYNCHRONIZE, TRUE, 0))
    return nullptr;
  return self;
}

// The attribute that limits inheritance to the one handle: the program has
// other inheritable handles open (Qt's, the client library's), and a swap
// program holding one of them would keep a file or socket of the old
// process alive.
class THandleList {
 public:
  explicit THandleList(HANDLE &handle) {
    SIZE_T size = 0;
    InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
    m_buffer.resize(size);
    auto *list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(m_buffer.data());
    if (!InitializeProcThreadAttributeList(list, 1, 0, &size)) return;
    if (!UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, &handle,
                                   sizeof(handle), nullptr, nullptr)) {
      DeleteProcThreadAttributeList(list);
      return;
    }
    m_list = list;
  }
  ~THandleList() {
    if (m_list) DeleteProcThreadAttributeList(m_list);
  }
  THandleList(const THandleList &) = delete;
  THandleList &operator=(const THandleList &) = delete;
  LPPROC_THREAD_ATTRIBUTE_LIST Get() const { return m_list; }

 private:
  std::vector<char> m_buffer;
  LPPROC_THREAD_ATTRIBUTE_LIST m_list = nullptr;
};
}  // namespace

bool StartWinSwap(const std::wstring &swapProgramPath, TSwapRequest request, std::wstring &error) {
  HANDLE self = inheritableSelf();
  if (self == nullptr) {
    error = lastErrorText(L"DuplicateHandle");
    return false;
  }
  THandleList handles(self);
  if (handles.Get() == nullptr) {
    error = lastErrorText(L"UpdateProcThreadAttribute");
    CloseHandle(self);
    return false;
  }
  request.oldProcessHandle = reinterpret_cast<std::uintptr_t>(self);
  std::vector<std::wstring> words = SwapArguments(request);
  words.insert(words.begin(), swapProgramPath);
  const std::wstring commandLine = CommandLineOf(words);
  std::vector<wchar_t> buffer(commandLine.begin(), commandLine.end());
  buffer.push_back(L'\0');

  STARTUPINFOEXW startup = {};
  startup.StartupInfo.cb = sizeof(startup);
  // The swap program never shows a window: no busy cursor while it runs.
  startup.StartupInfo.dwFlags = STARTF_FORCEOFFFEEDBACK;
  startup.lpAttributeList = handles.Get();
  PROCESS_INFORMATION process = {};
  const BOOL started =
      CreateProcessW(swapProgramPath.c_str(), buffer.data(), nullptr, nullptr, TRUE,
                     EXTENDED_STARTUPINFO_PRESENT, nullptr, nullptr, &startup.StartupInfo, &process);
  if (!started) error = lastErrorText(L"CreateProcess");
  // The child has its own copy now; ours is of no further use.
  CloseHandle(self);
  if (!started) return false;
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return true;
}
