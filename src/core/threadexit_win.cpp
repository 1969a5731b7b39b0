// Windows only (no Qt here): fiber-local storage slots as thread-exit hooks.
// A thread that runs no fibers has one fiber, and its slots' callbacks run
// when the thread ends.
#include "core/threadexit_win.h"

#include <windows.h>

#include <stdexcept>
#include <string>

unsigned long ThreadExitSlotWin(void (*release)(void *)) {
  const DWORD slot = FlsAlloc(reinterpret_cast<PFLS_CALLBACK_FUNCTION>(release));
  if (slot == FLS_OUT_OF_INDEXES)
    throw std::runtime_error("FlsAlloc failed, error " + std::to_string(GetLastError()));
  return slot;
}

void SetThreadExitValueWin(unsigned long slot, void *value) { FlsSetValue(slot, value); }
