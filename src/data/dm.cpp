#include "data/dm.h"

#include <QCoreApplication>
#include <QThread>
#include <QTimeZone>
#include <cstdio>
#include <cstring>

#include "core/appclock.h"
#include "core/runlog.h"
#include "core/threadowned.h"
#include "data/connectingthread.h"
#include "data/wallclock.h"

namespace {
// The ERP's integer times are 8 hours behind Unix seconds.
constexpr qint64 kErpTimeShift = 28800;

// Trivially destructible, as every thread_local must be (core/threadowned.h).
thread_local TThreadWaits g_threadWaits = TThreadWaits::Unset;

const TWaitBounds &BoundsOf(const TDeploymentSettings &s) {
  return ThreadWaits() == TThreadWaits::Screen ? s.screenWaits : s.workerWaits;
}

struct ThreadConnections {
  TDbConnection app;
  TDbConnection erp;
  explicit ThreadConnections(const TDeploymentSettings &s)
      : app(WithWaitBounds(s.appDb, BoundsOf(s))), erp(WithWaitBounds(s.erpDb, BoundsOf(s))) {}
};

// Each thread gets its own pair, opened on demand from the current
// deployment settings; the pair closes when the thread ends.
using TThreadConnections = TThreadOwned<ThreadConnections>;

ThreadConnections &threadConnections() {
  if (!TThreadConnections::Get())
    TThreadConnections::Reset(std::make_unique<ThreadConnections>(TDeploymentSettings::Current()));
  return *TThreadConnections::Get();
}

void touchIfIdle(TDbConnection &connection, qint64 now, const std::function<void()> &statement) {
  if (!connection.Connected() || now - connection.LastActivity() <= KeepAliveIdleSeconds) return;
  if (connection.PrimaryLink().InTransaction()) return;  // in use: not idle
  try {
    statement();
  } catch (const ESqlError &e) {
    LogWarning(
        QStringLiteral("keep-alive on %1 failed: %2").arg(connection.ComponentName(), e.Message()));
    if (e.IsLostConnection()) connection.PrimaryLink().Drop();  // reopened by the next statement
  }
  connection.Touch();
}
}  // namespace

TThreadWaits ThreadWaits() {
  if (g_threadWaits != TThreadWaits::Unset) return g_threadWaits;
  const QCoreApplication *app = QCoreApplication::instance();
  return !app || QThread::currentThread() == app->thread() ? TThreadWaits::Screen
                                                          : TThreadWaits::Worker;
}

void SetThreadWaits(TThreadWaits waits) { g_threadWaits = waits; }

TfmDM &TfmDM::Instance() {
  static TfmDM instance;
  return instance;
}

TfmDM::TfmDM() {
  if (QCoreApplication::instance()) moveToThread(QCoreApplication::instance()->thread());
  m_keepAlive.setInterval(KeepAliveIntervalMs);
  connect(&m_keepAlive, &QTimer::timeout, this, &TfmDM::KeepAliveTick);
}

TfmDM::~TfmDM() {
  m_keepAlive.stop();
  WaitConnectingThread();
}

TDbConnection &TfmDM::AppDB() { return threadConnections().app; }
TDbConnection &TfmDM::ErpDB() { return threadConnections().erp; }

void TfmDM::CloseThreadConnections() { TThreadConnections::Reset(); }

std::unique_ptr<TTransactionQuery> TfmDM::NewErpQuery(TTransaction *transaction) {
  return std::make_unique<TTransactionQuery>(transaction ? transaction->Connection() : ErpDB(),
                                             transaction);
}

std::unique_ptr<TTransactionQuery> TfmDM::NewAppQuery(TTransaction *transaction) {
  return std::make_unique<TTransactionQuery>(transaction ? transaction->Connection() : AppDB(),
                                             transaction);
}

std::unique_ptr<TTransaction> TfmDM::NewTransaction(TDbConnection &connection) {
  auto transaction = std::make_unique<TTransaction>(connection);
  transaction->StartTransaction();
  return transaction;
}

void TfmDM::ConnectAsync(QObject *target, std::function<void()> onConnected) {
  WaitConnectingThread();
  m_thread = new TConnectingThread(target, std::move(onConnected));
  m_thread->start();
}

void TfmDM::WaitConnectingThread() {
  if (!m_thread) return;
  m_thread->wait();
  delete m_thread;
  m_thread = nullptr;
}

void TfmDM::StartKeepAlive() { m_keepAlive.start(); }
void TfmDM::StopKeepAlive() { m_keepAlive.stop(); }

void TfmDM::KeepAliveTick() {
  const qint64 now = NowMSecsSinceEpoch() / 1000;  // the clock of Touch()
  TDbConnection &app = AppDB();
  touchIfIdle(app, now, [this, &app] {
    // While no newer version is known, the version check is the touch.
    if (VersionCheckHook && !NewVersionAvailable)
      VersionCheckHook();
    else
      app.PrimaryLink().ExecDirect(QByteArrayLiteral("SELECT 1"));
  });
  TDbConnection &erp = ErpDB();
  touchIfIdle(erp, now, [&erp] { erp.PrimaryLink().ExecDirect(QByteArrayLiteral("SELECT 1")); });
}

namespace {
// Seconds east of UTC of the local zone in its current state (standard or
// daylight), the counterpart of the Windows bias (bias = -offset / 60).
// Reading the zone checks the zone file at every call, and a plan screen
// converts thousands of ERP times per fill: the offset is kept for the rest
// of the second, and only while TZ stays the same.
qint64 localOffsetSeconds() {
  // Trivially destructible, as every thread_local must be (core/threadowned.h):
  // the zone's name is kept in place, and a longer one is never cached.
  struct TCachedOffset {
    qint64 second = -1;
    char zone[64] = {};
    qsizetype zoneLength = -1;
    qint64 offset = 0;
  };
  thread_local TCachedOffset cached;
  const qint64 second = QDateTime::currentSecsSinceEpoch();
  const QByteArray zone = qgetenv("TZ");
  const bool sameZone = zone.size() == cached.zoneLength &&
                        std::memcmp(zone.constData(), cached.zone, size_t(zone.size())) == 0;
  if (second == cached.second && sameZone) return cached.offset;
  cached.offset = QDateTime::currentDateTime().offsetFromUtc();
  const bool fits = zone.size() < qsizetype(sizeof cached.zone);
  cached.second = fits ? second : -1;
  cached.zoneLength = fits ? zone.size() : -1;
  if (fits) std::memcpy(cached.zone, zone.constData(), size_t(zone.size()));
  return cached.offset;
}

// The local date-time of an ERP time with a UTC time spec: its fields are
// the local ones, and formatting it needs no zone look-up.
QDateTime naiveLocal(qint64 unixTime) {
  return QDateTime::fromSecsSinceEpoch(unixTime + kErpTimeShift + localOffsetSeconds(), Qt::UTC);
}

// "yyyy-MM-dd" or "yyyy-MM-dd hh:mm:ss" put together from the numbers: the
// plan grids format two times per row, and QDateTime::toString goes through
// the locale's format parser each time.
QString naiveText(qint64 unixTime, bool withTime) {
  const QDateTime naive = naiveLocal(unixTime);
  const QDate date = naive.date();
  const QTime time = naive.time();
  char buffer[40];
  const int length =
      withTime ? std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d %02d:%02d:%02d", date.year(),
                               date.month(), date.day(), time.hour(), time.minute(), time.second())
               : std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d", date.year(), date.month(),
                               date.day());
  return QString::fromLatin1(buffer, length);
}
}  // namespace

QDateTime UnixToLocalDateTime(qint64 unixTime) {
  const QDateTime naive = naiveLocal(unixTime);
  return QDateTime(naive.date(), naive.time());
}

QDateTime UnixToWallClock(qint64 unixTime) { return naiveLocal(unixTime); }

qint64 LocalDateTimeToUnix(const QDateTime &dateTime) {
  const QDateTime naive(dateTime.date(), dateTime.time(), Qt::UTC);
  return naive.toSecsSinceEpoch() - kErpTimeShift - localOffsetSeconds();
}

QString DateToText(qint64 unixTime) { return naiveText(unixTime, false); }

QString DateTimeToText(qint64 unixTime) { return naiveText(unixTime, true); }
