/*
 * Runs the start-up connection sequence on its own thread: for AppDB and then ErpDB it pings the
 * host and opens the primary link, posting progress messages to the target object. Any failure
 * logs the client's text, posts a failure message, closes this thread's links and returns before
 * the callback. On success the callback runs on this thread, with its exceptions logged rather
 * than propagated, and the thread's connections are closed afterwards.
 */
#include "data/connectingthread.h"

#include "data/dm.h"
#include "core/format.h"
#include "data/messages.h"
#include "core/runlog.h"
#include "core/utilities.h"

namespace {
// A server must answer one of this many pings before we connect to it.
constexpr int kPingTries = 120;
const QString kPingFailed = QStringLiteral("PING服务器失败");
const QString kConnectFailed = QStringLiteral("数据库[%s]连接失败：%s");
const QString kCallbackFailed = QStringLiteral("数据库连接后调用回调函数失败：%s");

// An empty host means the local server, so the ping goes to localhost.
QString pingTarget(const TConnectionSettings &s) {
  return s.host.isEmpty() ? QStringLiteral("localhost") : s.host;
}
}  // namespace

TConnectingThread::TConnectingThread(QObject *target, std::function<void()> onConnected)
    : m_target(target), m_onConnected(std::move(onConnected)) {}

void TConnectingThread::run() {
  PostUserMessage(m_target, UM_DB_CONNECTING);
  if (!connectAll()) return;
  PostUserMessage(m_target, UM_DB_CONNECTED);
  runCallback();
  // This thread's connections close when the thread ends.
  fmDM().CloseThreadConnections();
}

bool TConnectingThread::connectAll() {
  TDbConnection *connections[] = {&fmDM().AppDB(), &fmDM().ErpDB()};
  for (TDbConnection *connection : connections) {
    try {
      if (!PingHost(pingTarget(connection->Settings()), kPingTries))
        throw EKorvaneError(kPingFailed);
      connection->Open();
    } catch (const EKorvaneError &e) {
      // The administrator reads the client library's own text here.
      const auto *sql = dynamic_cast<const ESqlError *>(&e);
      // A failed ping and a failed open both end here and use the same log line.
      LogError(Format(kConnectFailed,
                      {connection->ComponentName(), sql ? sql->NativeText() : e.Message()}));
      PostUserMessage(m_target, UM_DB_CONNECT_FAILED);
      fmDM().CloseThreadConnections();
      return false;
    }
  }
  return true;
}

void TConnectingThread::runCallback() {
  if (!m_onConnected) return;
  try {
    m_onConnected();
  } catch (const EKorvaneError &e) {
    LogError(Format(kCallbackFailed, {e.Message()}));
  } catch (const std::exception &e) {
    LogError(Format(kCallbackFailed, {QString::fromUtf8(e.what())}));
  }
}
