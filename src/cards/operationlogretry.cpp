#include "cards/operationlogretry.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <optional>

#include "cards/erpparamservice.h"
#include "core/runlog.h"
#include "data/serialisedunit.h"
#include "data/sqlerror.h"

namespace {

constexpr int kPauseMs = 500;
const QString kRetryLog = QStringLiteral("operation log write failed (try %d), trying again: %s");

int &retryMs() {
  static int ms = OperationLogRetryMs;
  return ms;
}

// A write whose commit answer was lost is looked up by its row id before it
// is tried again (TOperationWrite), so it may always be repeated.
bool Passing(const ESqlError &error) { return error.ResultUnknown() || IsPassingError(error); }

void Pause(int milliseconds) {
  QEventLoop loop;
  QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
  loop.exec(QEventLoop::ExcludeUserInputEvents);
}

}  // namespace

void SetOperationLogRetryForTests(int milliseconds) {
  retryMs() = milliseconds < 0 ? OperationLogRetryMs : milliseconds;
}

bool WriteOperationRetrying(const TOperationRec &rec, QString *reason) {
  TOperationWrite write(rec);
  QElapsedTimer clock;
  clock.start();
  std::optional<TErpServiceBusyScope> busy;  // on from the first pause
  for (int attempt = 1;; ++attempt) {
    try {
      write.Write();
      return true;
    } catch (const ESqlError &e) {
      *reason = e.Message();
      if (!Passing(e) || clock.elapsed() + kPauseMs > retryMs()) return false;
      LogWarning(kRetryLog, {attempt, e.Message()});
    } catch (const EKorvaneError &e) {
      *reason = e.Message();
      return false;
    }
    if (!busy) busy.emplace();
    Pause(kPauseMs);
  }
}
