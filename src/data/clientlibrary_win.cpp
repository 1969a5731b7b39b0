// Windows only (no Qt here): the MySQL client DLL is imported delay-loaded
// under the name "libmariadb.dll". Before the first connection the program
// loads its own copy from the data folder; the delay-load notification hook
// hands that module to the loader instead of searching the PATH.
#include "data/clientlibrary_win.h"

// The hook is assigned at start-up by definition; MSVC declares it const
// unless told otherwise, mingw-w64 never does.
#define DELAYIMP_INSECURE_WRITABLE_HOOKS
#include <windows.h>
#include <delayimp.h>
#include <string.h>

namespace {
HMODULE g_clientLibrary = nullptr;

FARPROC WINAPI delayLoadHook(unsigned notification, PDelayLoadInfo info) {
  if (notification == dliNotePreLoadLibrary && g_clientLibrary != nullptr && info != nullptr &&
      info->szDll != nullptr && _stricmp(info->szDll, "libmariadb.dll") == 0)
    return reinterpret_cast<FARPROC>(g_clientLibrary);
  return nullptr;
}
}  // namespace

// Declared extern "C" by delayimp.h; this is its definition.
PfnDliHook __pfnDliNotifyHook2 = delayLoadHook;

bool LoadClientLibraryWin(const std::wstring &path, std::string &error) {
  if (g_clientLibrary != nullptr) return true;
  g_clientLibrary = LoadLibraryW(path.c_str());
  if (g_clientLibrary == nullptr) {
    error = "LoadLibrary failed for the MySQL client library, error " + std::to_string(GetLastError());
    return false;
  }
  return true;
}
