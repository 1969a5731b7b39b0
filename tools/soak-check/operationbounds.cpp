#include "soak-check/operationbounds.h"

#include "cards/erpparamservice.h"
#include "cards/operationlogretry.h"
#include "data/serialisedunit.h"
#include "production/planprint.h"
#include "soak-terminal/journal.h"

namespace {

// The operation's own work, faults aside: under a second at 16 terminals
// (the long run's 95th percentiles), with room for a loaded 2-core host.
constexpr qint64 kWorkMs = 10000;

// The waits of one failing server, in ms.
struct TBudgets {
  // One statement meets the fault: it waits out the read time-out, the link
  // is opened again (the connect time-out; the KILL of the given-up session
  // goes over that link, which has just been answered), and the statement
  // runs once more, waiting for a row lock at most the session's lock wait.
  qint64 stall;
  // A serialised unit: every run ends by a lock-wait time-out, with its
  // pauses between the runs.
  qint64 unit;
  // A print's record after the spool: every attempt fails as one statement
  // that times out and cannot reconnect (it is not repeated within the
  // attempt), with the doubling pauses between the attempts.
  qint64 record;
  // One card change (a flag, a stop mark): the operation group's statement,
  // the service's answer, the card's row read when the answer does not
  // come, the operation-log write retried for its window and its last
  // attempt.
  qint64 change;
};

TBudgets BudgetsOf(const TWaitBounds &waits) {
  const qint64 read = qint64(waits.readSeconds) * 1000;
  const qint64 connect = qint64(waits.connectSeconds) * 1000;
  const qint64 lockWait = qint64(LockWaitSecondsFor(waits.readSeconds)) * 1000;
  TBudgets b{};
  b.stall = read + connect + lockWait;
  b.unit = TSerialisedUnit::kAttempts * lockWait;
  for (int run = 1; run < TSerialisedUnit::kAttempts; ++run)
    b.unit += TSerialisedUnit::kPauseMs + TSerialisedUnit::kPauseSpreadMs * unsigned(run);
  b.record = kPrintRecordAttempts * (read + connect);
  for (int attempt = 1; attempt < kPrintRecordAttempts; ++attempt)
    b.record += qint64(kPrintRecordPauseMs) << (attempt - 1);
  b.change = b.stall + ErpServiceTimeoutMs + b.stall + OperationLogRetryMs + b.stall;
  return b;
}

}  // namespace

qint64 OperationBoundMs(const QString &kind, const TWaitBounds &waits) {
  const TBudgets b = BudgetsOf(waits);
  const qint64 lockWait = qint64(LockWaitSecondsFor(waits.readSeconds)) * 1000;
  // The machines' find-or-create and the plan's mirror are serialised units.
  const qint64 loadPlan = kWorkMs + b.stall + 2 * b.unit;
  if (kind == kSoakLoadPlan) return loadPlan;
  // The shown day, the wait for the date's lock row, the record.
  if (kind == kSoakPrintPlan) return loadPlan + lockWait + b.record;
  if (kind == kSoakStats) return kWorkMs + b.stall + b.unit;
  if (kind == kSoakReloadCards) return kWorkMs + b.stall;
  // Two changes each: set then undo; a flag holds its lock row's unit.
  if (kind == kSoakStopResume) return kWorkMs + 2 * b.change;
  if (kind == kSoakFlag) return kWorkMs + 2 * (b.change + b.unit);
  return 0;
}
