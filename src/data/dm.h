#pragma once
// The data module: the two databases, the start-up connecting thread, the
// keep-alive and the date helpers. fmDM() is created on first use.
// AppDB()/ErpDB() answer the calling thread's own connection (opened from
// the same deployment settings), so the start-up loader and the GUI thread
// never share a client handle.
#include "data/dbconnection.h"
#include "data/transaction.h"
#include "data/transactionquery.h"

#include <QDateTime>
#include <QObject>
#include <QTimer>
#include <functional>
#include <memory>

// Keep-alive: every KeepAliveIntervalMs, a connection idle (by the
// program's clock, core/appclock.h) for more than KeepAliveIdleSeconds is
// touched.
inline constexpr int KeepAliveIntervalMs = 30000;
inline constexpr qint64 KeepAliveIdleSeconds = 60;

class TfmDM : public QObject {
  Q_OBJECT
 public:
  static TfmDM &Instance();

  TDbConnection &AppDB();
  TDbConnection &ErpDB();

  std::unique_ptr<TTransactionQuery> NewErpQuery(TTransaction *transaction = nullptr);
  std::unique_ptr<TTransactionQuery> NewAppQuery(TTransaction *transaction = nullptr);
  // A started transaction on the connection; the caller commits or rolls back.
  std::unique_ptr<TTransaction> NewTransaction(TDbConnection &connection);

  // Starts the connecting thread: ping, open AppDB then ErpDB (the thread's
  // own pair), post UM_DB_CONNECTING / UM_DB_CONNECTED / UM_DB_CONNECT_FAILED
  // to target, then run onConnected on that thread. WaitConnectingThread()
  // joins it (program end).
  void ConnectAsync(QObject *target, std::function<void()> onConnected);
  void WaitConnectingThread();

  bool NewVersionAvailable = false;

  // Keep-alive of the GUI thread's connections. The hook replaces the AppDB
  // statement while no newer version is known (the self-update's check).
  void StartKeepAlive();
  void StopKeepAlive();
  void KeepAliveTick();
  std::function<void()> VersionCheckHook;

  // Closes this thread's connections (the next statement reopens them).
  void CloseThreadConnections();

 private:
  TfmDM();
  ~TfmDM() override;
  QTimer m_keepAlive;
  class TConnectingThread *m_thread = nullptr;
};

inline TfmDM &fmDM() { return TfmDM::Instance(); }

// Which bounds a thread's links wait with (TDeploymentSettings): the GUI
// thread's short ones, or a worker's longer ones (the start-up loader). A
// thread that works for a waiting caller (the card page reader) takes the
// caller's, before its first statement. Unless set: the main thread waits
// as the screen, every other thread as a worker.
enum class TThreadWaits { Unset, Screen, Worker };
TThreadWaits ThreadWaits();
void SetThreadWaits(TThreadWaits waits);

// ERP integer times: u + 28800 - 60 * bias seconds after 1970-01-01 00:00,
// read as a local date-time (bias = UTC - local in minutes).
QDateTime UnixToLocalDateTime(qint64 unixTime);
QString DateToText(qint64 unixTime);      // "yyyy-MM-dd"
QString DateTimeToText(qint64 unixTime);  // "yyyy-MM-dd hh:mm:ss"
// The inverse, for writers of substitute ERP data and tests.
qint64 LocalDateTimeToUnix(const QDateTime &dateTime);
