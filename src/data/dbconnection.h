#pragma once
// TDbConnection is one of the program's two databases ("AppDB", "ErpDB") as
// seen from one thread. It owns the physical client links (MYSQL handles) it
// opens: normally one, more only while a transaction is open and someone
// starts another independent one (an operation-log row is committed on its
// own even while the caller's unit of work is open). A handle is never used
// by two threads: TfmDM hands each thread its own pair of TDbConnections.
#include "data/connectionsettings.h"

#include <QString>
#include <memory>
#include <vector>

typedef struct st_mysql MYSQL;

// One physical client session. Reconnect() replaces the handle; statements
// prepared on the old handle are gone with it (queries notice by the
// generation number).
class TDbLink {
 public:
  explicit TDbLink(const TConnectionSettings &settings);
  ~TDbLink();
  TDbLink(const TDbLink &) = delete;
  TDbLink &operator=(const TDbLink &) = delete;

  MYSQL *Handle();  // opens on demand
  void Open();
  void Close();
  void Reconnect();  // close forcibly, open again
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
  const TConnectionSettings &m_settings;
  MYSQL *m_mysql = nullptr;
  quint64 m_generation = 0;
  bool m_inTransaction = false;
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

 private:
  TConnectionSettings m_settings;
  std::vector<std::unique_ptr<TDbLink>> m_links;
  qint64 m_lastActivity = 0;
};
