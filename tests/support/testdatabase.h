#pragma once
// A fresh pair of databases on the private test server (started by
// scripts/test, which exports KORVANE_DB_PORT/_SOCKET/_USER/_PASSWORD):
// "<prefix>app_<n>" made by the program's own schema engine in this process
// (TSchemaUpgrade, the call korvane-cli db-upgrade makes on an empty
// database), so every test runs on a database made the way a site's is, and
// "<prefix>erp_<n>" with db/erp, loaded through the mariadb client. The constructor points the
// program's deployment settings (KORVANE_APPDB_*, KORVANE_ERPDB_*) at them
// and closes the calling thread's connections, so the next statement uses
// the new databases; the destructor drops both. Each test case that needs
// clean rows makes its own.
#include <QDate>
#include <QString>
#include <QStringList>
#include <QTest>

// Starts a test function that needs the private server. scripts/test exports
// KORVANE_TEST_RUN=1: under it a missing server fails the test, so a harness
// that lost its server can never turn the suite green by skipping; a test
// started by hand without a server is skipped.
#define KORVANE_REQUIRE_DATABASE()                                                   \
  do {                                                                               \
    if (!TestDatabase::Available()) {                                                \
      if (TestDatabase::RunByTestCommand()) QFAIL("the private MariaDB is missing"); \
      QSKIP("no private MariaDB (run the tests through scripts/test)");              \
    }                                                                                \
  } while (false)

// Where a test database lives: the shared server of the test run, or a
// server of a test's own (support/privateserver.h).
struct TTestServer {
  QString port;
  QString socket;
  QString user;      // the program's TCP account
  QString password;
  // The shared server, from the variables scripts/test exports.
  static TTestServer Shared();
  // Arguments for the mariadb client to reach the server as root.
  QStringList ClientArgs() const;
};

// What the application database holds when the fixture is made.
enum class TAppSchema {
  Upgraded,  // every file of db/app, applied and recorded by the engine
  Empty,     // nothing: a test makes it (the schema engine's own tests)
};

class TestDatabase {
 public:
  // The application database on appServer, the ERP database on erpServer.
  explicit TestDatabase(const TTestServer &appServer = TTestServer::Shared(),
                        const TTestServer &erpServer = TTestServer::Shared(),
                        TAppSchema schema = TAppSchema::Upgraded);
  explicit TestDatabase(TAppSchema schema)
      : TestDatabase(TTestServer::Shared(), TTestServer::Shared(), schema) {}
  ~TestDatabase();
  TestDatabase(const TestDatabase &) = delete;
  TestDatabase &operator=(const TestDatabase &) = delete;

  // False when no private server is set up (see KORVANE_REQUIRE_DATABASE).
  static bool Available();
  // True when scripts/test runs the suite.
  static bool RunByTestCommand();
  QString AppName() const { return m_app; }
  QString ErpName() const { return m_erp; }

  // Runs SQL text (several statements, DELIMITER allowed) through the mariadb
  // client against one database; fails the test on error.
  void ExecApp(const QString &sql) const;
  void ExecErp(const QString &sql) const;
  void SourceFile(const QString &database, const QString &path) const;
  // Fills both databases with the demo generator's data (db/demo): `cards`
  // tech cards and the plans around `date`; fails the test on error. Both
  // databases must live on one server.
  void LoadDemo(int cards, const QDate &date) const;
  // A single value read through the client (first column of the first row).
  QString QueryApp(const QString &sql) const;
  QString QueryErp(const QString &sql) const;
  // Every row the statements answer, columns joined by tabs.
  QStringList QueryAppRows(const QString &sql) const;
  // Arguments for the mariadb client to reach the shared server.
  static QStringList ClientArgs();
  static QString SourceDir();  // the repository root

 private:
  void eachServer(const QString &sql) const;

  TTestServer m_appServer;
  TTestServer m_erpServer;
  QString m_app;
  QString m_erp;
};
