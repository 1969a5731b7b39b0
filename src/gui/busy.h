#pragma once
// The busy animation: an animated picture in the middle of the screen over
// everything, all windows disabled, the mouse pointer hidden; a wait
// (TWaitScope) while it is on, so input made meanwhile is dropped. Nests:
// AppBusy(true) twice needs AppBusy(false) twice; extra offs are ignored.
// GUI thread only; without a QApplication only the count changes.
#include "gui/waitscope.h"

void AppBusy(bool on);
bool AppBusyActive();
// Ends the animation whatever the count and frees the picture; called at
// the orderly end of the program, while the windows still exist.
void FinalizeAppBusy();

// Lifts the animation while a window the user must answer is up (a message
// box raised by busy work): the overlay goes, the windows it disabled take
// input again and the pointer returns; the animation comes back when the
// last pause ends and it is still on. Nests; GUI thread only.
class TBusyPause {
 public:
  TBusyPause();
  ~TBusyPause();
  TBusyPause(const TBusyPause &) = delete;
  TBusyPause &operator=(const TBusyPause &) = delete;

 private:
  TWaitPause m_inputPause;  // the window that asks must take input
};
