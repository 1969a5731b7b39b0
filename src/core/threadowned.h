#pragma once
// TThreadOwned<T>::Get/Reset: one T per thread (one per type T, whichever
// TThreadOwned<T> is used), deleted when it is replaced or when its thread
// ends.
//
// A thread_local std::unique_ptr does that on Linux. MinGW's C++ runtime
// (GCC bug 80816) frees the storage of a thread_local before it runs the
// thread_local's destructor, so on Windows such a destructor reads freed
// memory as the thread ends: the connection pair of a finished card reader
// thread crashed the Windows program this way. There the object hangs on a
// fiber-local storage slot whose callback deletes it as the thread ends
// (threadexit_win.cpp), and the thread_local is a plain pointer. Any other
// thread_local of the program must be trivially destructible for the same
// reason.
#include <memory>

#ifdef _WIN32
#include "core/threadexit_win.h"
#endif

template <class T>
class TThreadOwned {
 public:
  static T *Get() { return Pointer(); }
  static void Reset(std::unique_ptr<T> object = nullptr);

 private:
#ifdef _WIN32
  static T *&Pointer() {
    thread_local T *pointer = nullptr;
    return pointer;
  }
  static void Delete(void *object) { delete static_cast<T *>(object); }
  static unsigned long Slot() {
    static const unsigned long slot = ThreadExitSlotWin(&Delete);
    return slot;
  }
#else
  static std::unique_ptr<T> &Owner() {
    thread_local std::unique_ptr<T> owner;
    return owner;
  }
  static T *Pointer() { return Owner().get(); }
#endif
};

#ifdef _WIN32
template <class T>
void TThreadOwned<T>::Reset(std::unique_ptr<T> object) {
  T *previous = Pointer();
  Pointer() = object.release();
  SetThreadExitValueWin(Slot(), Pointer());
  delete previous;
}
#else
template <class T>
void TThreadOwned<T>::Reset(std::unique_ptr<T> object) {
  Owner() = std::move(object);
}
#endif
