#include "core/appclock.h"

#include <QMutex>
#include <QMutexLocker>

namespace {

// The replacement clock is set by a test on the GUI thread while background
// threads (run log, connecting thread) may ask for the time, hence the lock.
QMutex clockMutex;
std::function<QDateTime()> testClock;

}  // namespace

QDateTime Now() {
  std::function<QDateTime()> clock;
  {
    QMutexLocker locker(&clockMutex);
    clock = testClock;
  }
  return clock ? clock() : QDateTime::currentDateTime();
}

qint64 NowMSecsSinceEpoch() { return Now().toMSecsSinceEpoch(); }

void SetClockForTests(std::function<QDateTime()> clock) {
  QMutexLocker locker(&clockMutex);
  testClock = std::move(clock);
}
