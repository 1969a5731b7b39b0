#include "data/dm.h"

#include "data/connectingthread.h"
#include "core/appclock.h"
#include "core/runlog.h"

#include <QCoreApplication>
#include <QTimeZone>

namespace {
// The ERP's integer times are 8 hours behind Unix seconds.
constexpr qint64 kErpTimeShift = 28800;

struct ThreadConnections {
  TDbConnection app;
  TDbConnection erp;
  explicit ThreadConnections(const TDeploymentSettings &s) : app(s.appDb), erp(s.erpDb) {}
};

// Each thread gets its own pair, opened on demand from the current
// deployment settings; the pair closes when the thread ends.
thread_local std::unique_ptr<ThreadConnections> t_connections;

ThreadConnections &threadConnections() {
  if (!t_connections)
    t_connections = std::make_unique<ThreadConnections>(TDeploymentSettings::Current());
  return *t_connections;
}

void touchIfIdle(TDbConnection &connection, qint64 now, const std::function<void()> &statement) {
  if (!connection.Connected() || now - connection.LastActivity() <= KeepAliveIdleSeconds) return;
  if (connection.PrimaryLink().InTransaction()) return;  // in use: not idle
  try {
    statement();
  } catch (const ESqlError &e) {
    LogWarning(QStringLiteral("keep-alive on %1 failed: %2").arg(connection.ComponentName(), e.Message()));
    if (e.IsLostConnection()) connection.PrimaryLink().Close();  // reopened by the next statement
  }
  connection.Touch();
}
}  // namespace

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

void TfmDM::CloseThreadConnections() { t_connections.reset(); }

std::unique_ptr<TTransactionQuery> TfmDM::NewErpQuery(TTransaction *transaction) {
  return std::make_unique<TTransactionQuery>(transaction ? transaction->Connection() : ErpDB(), transaction);
}

std::unique_ptr<TTransactionQuery> TfmDM::NewAppQuery(TTransaction *transaction) {
  return std::make_unique<TTransactionQuery>(transaction ? transaction->Connection() : AppDB(), transaction);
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
qint64 localOffsetSeconds() { return QDateTime::currentDateTime().offsetFromUtc(); }
}  // namespace

QDateTime UnixToLocalDateTime(qint64 unixTime) {
  const QDateTime naive =
      QDateTime::fromSecsSinceEpoch(unixTime + kErpTimeShift + localOffsetSeconds(), Qt::UTC);
  return QDateTime(naive.date(), naive.time());
}

qint64 LocalDateTimeToUnix(const QDateTime &dateTime) {
  const QDateTime naive(dateTime.date(), dateTime.time(), Qt::UTC);
  return naive.toSecsSinceEpoch() - kErpTimeShift - localOffsetSeconds();
}

QString DateToText(qint64 unixTime) {
  return UnixToLocalDateTime(unixTime).toString(QStringLiteral("yyyy-MM-dd"));
}

QString DateTimeToText(qint64 unixTime) {
  return UnixToLocalDateTime(unixTime).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}
