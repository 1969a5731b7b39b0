#pragma once
// A unit of work on one TDbConnection. Start() takes a free link of the
// connection and runs START TRANSACTION on it; Commit()/Rollback() end it
// and give the link back. Ending a transaction that is still active without
// an explicit choice (destruction) commits it.
#include <QString>

class TDbConnection;
class TDbLink;

class TTransaction {
 public:
  // Named "%s_trans%d_%3.3d": database name, tick count in ms, random 0-999.
  explicit TTransaction(TDbConnection &connection);
  ~TTransaction();
  TTransaction(const TTransaction &) = delete;
  TTransaction &operator=(const TTransaction &) = delete;

  void StartTransaction();
  void Commit();
  void Rollback();
  bool Active() const { return m_link != nullptr; }
  QString Name() const { return m_name; }
  TDbConnection &Connection() const { return m_connection; }
  // The link the transaction runs on; null while not active.
  TDbLink *Link() const { return m_link; }
  // The link died under the transaction: forget it without COMMIT/ROLLBACK.
  void Abandon();

  static QString MakeName(const QString &databaseName);

 private:
  void End(const char *sql);

  TDbConnection &m_connection;
  QString m_name;
  TDbLink *m_link = nullptr;
};

// Rolls back an active transaction without letting a second failure hide
// the first (a failed rollback is logged and the link abandoned).
void RollbackQuietly(TTransaction &transaction);
