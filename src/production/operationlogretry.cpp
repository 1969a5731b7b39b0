#include "production/operationlogretry.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <optional>

#include "core/runlog.h"
#include "data/sqlerror.h"
#include "production/erpparamservice.h"

namespace {

constexpr int kPauseMs = 500;
const QString kRetryLog = QStringLiteral("operation log write failed (try %d), trying again: %s");

// Client and server errors of a server that is away, restarting or busy,
// which a later try may not meet: can't connect (2002, 2003), gone away or
// lost (2006, 2013, 2055), killed (1927), shutting down (1053), too many
// connections (1040), lock wait time-out (1205), deadlock (1213).
constexpr int kPassingErrors[] = {2002, 2003, 2006, 2013, 2055, 1927, 1053, 1040, 1205, 1213};

int &retryMs() {
  static int ms = OperationLogRetryMs;
  return ms;
}

bool Passing(const ESqlError &error) {
  if (error.ResultUnknown()) return true;
  for (int code : kPassingErrors)
    if (error.Code() == code) return true;
  return false;
}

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
