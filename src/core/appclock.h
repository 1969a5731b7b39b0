#pragma once
// The program's one clock. Tests may replace it; everything that asks for
// "now" (idle log-off, card completion, clock text) goes through here.
#include <QDateTime>
#include <functional>

QDateTime Now();
qint64 NowMSecsSinceEpoch();
// nullptr restores the system clock.
void SetClockForTests(std::function<QDateTime()> clock);
