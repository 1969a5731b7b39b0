#pragma once
// Waits on the GUI thread: an ERP web-service call, a plan load, a card
// reload, a save run, a print.
//
// While code waits the event loop still runs (repaints, timers, the busy
// animation), but nothing the operator clicks or types meanwhile may run
// code: the waiting caller still holds pointers into cards, yarns, rows and
// frames that such a handler could free or change. A TWaitScope marks a
// wait. While one lives, input coming from the window system is dropped, as
// a disabled window drops it; input still queued when the last scope ends
// is dropped too (and whatever else is pending, repaints first, is done).
// Events our own code sends (tests, synthesised events) pass.
// Work that must not run inside a wait (an idle log-off, a card swipe) is
// put off with RunAfterWaits. GUI thread only; scopes nest.
#include <QObject>
#include <functional>

class TWaitScope {
 public:
  TWaitScope();
  ~TWaitScope();
  TWaitScope(const TWaitScope &) = delete;
  TWaitScope &operator=(const TWaitScope &) = delete;
};

// True while a TWaitScope lives.
bool Waiting();

// Lets input through while a window the operator must answer is up inside
// a wait (a message box). Input queued before it is dropped first, so a key
// pressed during the wait cannot answer the box. Nests.
class TWaitPause {
 public:
  TWaitPause();
  ~TWaitPause();
  TWaitPause(const TWaitPause &) = delete;
  TWaitPause &operator=(const TWaitPause &) = delete;
};

// Runs work now when no wait is running; otherwise from the event loop once
// the last wait has ended, never inside the code that ended it. Dropped when
// context goes first.
void RunAfterWaits(QObject *context, std::function<void()> work);
