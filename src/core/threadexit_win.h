#pragma once
// Windows only (no Qt here): values released when their thread ends,
// through a fiber-local storage slot (FlsAlloc) and its callback; see
// core/threadowned.h for why not a thread_local destructor.

// A new slot whose callback receives the ending thread's value (when not
// null). Throws std::runtime_error when Windows has no slot left.
unsigned long ThreadExitSlotWin(void (*release)(void *));
// The calling thread's value of the slot (null: nothing to release).
void SetThreadExitValueWin(unsigned long slot, void *value);
