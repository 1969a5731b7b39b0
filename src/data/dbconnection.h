#pragma once
// TDbConnection is one of the program's two databases ("AppDB", "ErpDB") as
// seen from one thread. It owns the physical client links (MYSQL handles) it
// opens: normally one, more only while a transaction is open and someone
// starts another independent one (an operation-log row is committed on its
// own even while the caller's unit of work is open). A handle is never used
// by two threads: TfmDM hands each thread its own pair of TDbConnections.
#include "data/abandonedsessions.h"
#include "data/connectionsettings.h"

#include <QString>
#include <memory>
#include <vector>

typedef struct st_mysql MYSQL;
class TDbConnection;

// One physical client session. Reconnect() replaces the handle; statements
// prepared on the old handle are gone with it (queries notice by the
// generation number). Every wait is bounded by the connection's settings:
// the connect, and each read and write of a statement.
class TDbLink {
 public:
  explicit TDbLink(TDbConnection &owner);
  ~TDbLink();
  TDbLink(const TDbLink &) = delete;
  TDbLink &operator=(const TDbLink &) = delete;

  MYSQL *Handle();  // opens on demand
  void Open();
  void Close();
  // The link was lost or given up on: closed, and its session, which may
  // still run on the server, is ended by the database's next link to
  // connect (TAbandonedSessions).
  void Drop();
  void Reconnect();  // Drop, then open again
  bool Connected() const { return m_mysql != nullptr; }
  quint64 Generation() const { return m_generation; }
  unsigned long ServerThreadId();
  // Runs a statement without parameters or result (START TRANSACTION, ...).
  void ExecDirect(const QByteArray &sql);
  bool InTransaction() const { return m_inTransaction; }
  void SetInTransaction(bool on) { m_inTransaction = on; }
  // Throws ESqlError built from the handle's last error.
  [[noreturn]] void ThrowLastError(const QString &context = {});

 private:
  bool SetUpSession(MYSQL *mysql) const;

  TDbConnection &m_owner;
  const TConnectionSettings &m_settings;
  MYSQL *m_mysql = nullptr;
  quint64 m_generation = 0;
  bool m_inTransaction = false;
  unsigned long m_threadId = 0;
  qint64 m_openedMs = 0;
};

class TDbConnection {
 public:
  explicit TDbConnection(TConnectionSettings settings);
  ~TDbConnection();
  TDbConnection(const TDbConnection &) = delete;
  TDbConnection &operator=(const TDbConnection &) = delete;

  const TConnectionSettings &Settings() const { return m_settings; }
  QString DatabaseName() const { return m_settings.database; }
  QString ComponentName() const { return m_settings.componentName; }

  // Opens the primary link now (the connecting thread's check).
  void Open();
  void Close();  // closes every link
  bool Connected() const;
  // A link that is not inside an open transaction (opened on demand).
  TDbLink &FreeLink();
  // The primary link (the keep-alive touches it).
  TDbLink &PrimaryLink();

  // Unix seconds (local clock) of the last executed statement.
  qint64 LastActivity() const { return m_lastActivity; }
  void Touch();

  // Sessions of dropped links, ended by the next link that connects.
  TAbandonedSessions &Abandoned() { return m_abandoned; }

 private:
  TConnectionSettings m_settings;
  TAbandonedSessions m_abandoned;
  std::vector<std::unique_ptr<TDbLink>> m_links;
  qint64 m_lastActivity = 0;
};
