#pragma once
// Work that must wait until no event handler is left below it on the stack.
//
// A log-off can arrive while a module's handler waits in a nested loop: a
// message box's own loop, or a progress loop that calls processEvents().
// Freeing that module's frame then would pull it from under the handler,
// which still runs once the nested loop returns. deleteLater() does not help
// either: a nested loop delivers it as well.
#include <QObject>
#include <functional>

// Runs work once control is back in the application's outermost event loop,
// about to wait for input, with no modal window open. Without any running
// event loop (a test calling handlers directly) no handler can be below the
// caller, so it runs at once when no modal window is open. Dropped when
// context goes first. GUI thread only.
void RunAtOutermostLoop(QObject *context, std::function<void()> work);

// Ends every open modal window the way Escape would (a dialog is rejected),
// innermost first, so the loops they run return to their callers.
void RejectModalWindows();
