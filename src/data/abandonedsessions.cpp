#include "data/abandonedsessions.h"

#include <mysql.h>

#include <chrono>
#include <cstring>

#include "core/format.h"
#include "core/runlog.h"
#include "data/connectionerrors.h"

namespace {

const QString kEnded = QStringLiteral("数据库[%s]结束了已放弃的会话%u");
const QString kNotEnded = QStringLiteral("数据库[%s]无法结束已放弃的会话%u：%s");
// Both MySQL 5.6 and MariaDB answer it, and it needs no privilege.
constexpr const char *kUptime = "SHOW GLOBAL STATUS LIKE 'Uptime'";
// The uptime has whole seconds and the two clocks meet over the network: a
// server that started within this margin before the session's link counts
// as started after it.
constexpr qint64 kStartMarginMs = 1000;

// Seconds the server has been running; -1 when the statement failed.
qint64 ServerUptime(MYSQL *mysql) {
  if (mysql_real_query(mysql, kUptime, (unsigned long)std::strlen(kUptime)) != 0) return -1;
  MYSQL_RES *result = mysql_store_result(mysql);
  if (!result) return -1;
  qint64 uptime = -1;
  MYSQL_ROW row = mysql_fetch_row(result);
  if (row && row[1]) uptime = QByteArray(row[1]).toLongLong();
  mysql_free_result(result);
  return uptime;
}

}  // namespace

qint64 TAbandonedSessions::SteadyMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

void TAbandonedSessions::Add(unsigned long threadId, qint64 openedMs) {
  if (threadId != 0) m_sessions.push_back({threadId, openedMs});
}

bool TAbandonedSessions::EndOn(MYSQL *mysql, const QString &componentName) {
  if (m_sessions.empty()) return true;
  const qint64 uptime = ServerUptime(mysql);
  if (uptime < 0) {
    if (IsConnectionErrorCode(int(mysql_errno(mysql)))) return false;
    m_sessions.clear();  // no way to tell the ids are still ours: end none
    return true;
  }
  const qint64 now = SteadyMs();
  while (!m_sessions.empty()) {
    const TSession session = m_sessions.back();
    // An id names our session only on the server that gave it: one started
    // again since gives the same ids to other sessions, whose account may
    // be ours too. Such a server ended our session anyway.
    if (uptime * 1000 >= now - session.openedMs + kStartMarginMs) {
      const QByteArray kill = "KILL " + QByteArray::number(qulonglong(session.threadId));
      if (mysql_real_query(mysql, kill.constData(), (unsigned long)kill.size()) == 0) {
        LogInfo(Format(kEnded, {componentName, qulonglong(session.threadId)}));
      } else {
        const int code = int(mysql_errno(mysql));
        if (IsConnectionErrorCode(code)) return false;
        // 1094: it has ended by itself meanwhile.
        if (code != 1094)
          LogWarning(Format(kNotEnded, {componentName, qulonglong(session.threadId),
                                        QString::fromUtf8(mysql_error(mysql))}));
      }
    }
    m_sessions.pop_back();
  }
  return true;
}
