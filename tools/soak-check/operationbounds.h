#pragma once
// How long one soak operation of a kind may run: its own work plus every
// wait the program may spend on it when a server fails, taken from the
// program's retry budgets and the time-outs of the GUI thread (the thread a
// terminal works on). docs/reliability.md gives the figures.
#include <QString>

#include "data/connectionsettings.h"

// Milliseconds; 0 for a kind without a bound.
qint64 OperationBoundMs(const QString &kind, const TWaitBounds &waits);
