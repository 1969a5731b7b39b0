#pragma once
// A fresh pair of databases on the private test server (started by
// scripts/test, which exports KORVANE_DB_PORT/_SOCKET/_USER/_PASSWORD):
// "<prefix>app_<n>" with every migration of db/app and "<prefix>erp_<n>"
// with db/erp, loaded through the mariadb client. The constructor points the
// program's deployment settings (KORVANE_APPDB_*, KORVANE_ERPDB_*) at them
// and closes the calling thread's connections, so the next statement uses
// the new databases; the destructor drops both. Each test case that needs
// clean rows makes its own.
#include <QString>
#include <QStringList>

class TestDatabase {
 public:
  TestDatabase();
  ~TestDatabase();
  TestDatabase(const TestDatabase &) = delete;
  TestDatabase &operator=(const TestDatabase &) = delete;

  // False (and the test should QSKIP) when no private server is set up.
  static bool Available();
  QString AppName() const { return m_app; }
  QString ErpName() const { return m_erp; }

  // Runs SQL text (several statements, DELIMITER allowed) through the mariadb
  // client against one database; fails the test on error.
  void ExecApp(const QString &sql) const;
  void ExecErp(const QString &sql) const;
  void SourceFile(const QString &database, const QString &path) const;
  // A single value read through the client (first column of the first row).
  QString QueryApp(const QString &sql) const;
  QString QueryErp(const QString &sql) const;
  // Arguments for the mariadb client to reach the server as the test account.
  static QStringList ClientArgs();
  static QString SourceDir();  // the repository root

 private:
  QString m_app;
  QString m_erp;
};
