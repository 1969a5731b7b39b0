#include "data/transaction.h"

#include <QRandomGenerator>
#include <chrono>

#include "core/format.h"
#include "core/runlog.h"
#include "data/dbconnection.h"
#include "data/sqlerror.h"

TTransaction::TTransaction(TDbConnection &connection)
    : m_connection(connection), m_name(MakeName(connection.DatabaseName())) {}

TTransaction::~TTransaction() {
  if (!Active()) return;
  try {
    Commit();
  } catch (const EKorvaneError &e) {
    // A destructor must not throw; the unit's statements already reported
    // their own errors, so this is only logged.
    LogError(Format(QStringLiteral("事务[%s]提交失败：%s"), {m_name, e.Message()}));
  }
}

QString TTransaction::MakeName(const QString &databaseName) {
  const auto ticks = std::chrono::duration_cast<std::chrono::milliseconds>(
                         std::chrono::steady_clock::now().time_since_epoch())
                         .count();
  return Format(QStringLiteral("%s_trans%d_%3.3d"),
                {databaseName, qint64(ticks), int(QRandomGenerator::global()->bounded(1000))});
}

void TTransaction::StartTransaction() {
  if (Active()) return;
  TDbLink &link = m_connection.FreeLink();
  try {
    link.ExecDirect(QByteArrayLiteral("START TRANSACTION"));
  } catch (const ESqlError &e) {
    if (!e.IsLostConnection()) throw;
    // Nothing of the unit has run yet, so starting it again is safe: a link
    // that died while idle (server restart, idle time-out, killed session)
    // is reopened here instead of failing every unit until another query
    // heals it.
    LogWarning(Format(QStringLiteral("数据库[%s]连接中断，重新连接后再次执行：%s"),
                      {m_connection.ComponentName(), e.NativeText()}));
    link.Reconnect();
    link.ExecDirect(QByteArrayLiteral("START TRANSACTION"));
  }
  link.SetInTransaction(true);
  m_link = &link;
}

void TTransaction::End(const char *sql) {
  if (!Active()) return;
  TDbLink *link = m_link;
  const bool commit = sql[0] == 'C';
  // The link is given back whatever the server says: after a failed COMMIT
  // or ROLLBACK the server has ended (or lost) the transaction anyway.
  m_link = nullptr;
  link->SetInTransaction(false);
  try {
    link->ExecDirect(QByteArray(sql));
  } catch (const ESqlError &e) {
    if (!e.IsLostConnection()) throw;
    // Reopened by the next statement, which first ends this session: a
    // server that did not answer may still hold the unit's locks.
    link->Drop();
    // A lost ROLLBACK rolled back all the same; a lost COMMIT may have
    // committed, so the unit must not be run again as if it had failed.
    if (!commit) throw;
    const QString message = Format(QStringLiteral("事务[%s]提交时数据库连接中断，提交结果未知：%s"),
                                   {m_name, e.NativeText()});
    LogError(message);
    throw EResultUnknown(e.Code(), message);
  }
#ifndef NDEBUG
  LogDebug(Format(
      QStringLiteral("DATABASE > %s: [%s] %s"),
      {m_connection.DatabaseName(), QString::fromLatin1(commit ? "Commit" : "RollBack"), m_name}));
#endif
}

void TTransaction::Commit() { End("COMMIT"); }

void TTransaction::Rollback() { End("ROLLBACK"); }

void TTransaction::Abandon() {
  if (!m_link) return;
  m_link->SetInTransaction(false);
  m_link = nullptr;
}

// Rolls back without letting a second failure hide the first.
void RollbackQuietly(TTransaction &transaction) {
  if (!transaction.Active()) return;
  try {
    transaction.Rollback();
  } catch (const EKorvaneError &e) {
    LogWarning(Format(QStringLiteral("事务[%s]回滚失败：%s"), {transaction.Name(), e.Message()}));
    transaction.Abandon();
  }
}
