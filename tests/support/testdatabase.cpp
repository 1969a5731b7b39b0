/*
 * Creates and drops a per-test pair of databases through the mariadb command-line client and
 * points the program's deployment settings at them. The constructor names both databases,
 * recreates them, loads the ERP SQL files and exports the connection variables. It then reloads
 * the settings and closes this thread's connections. Only after that does it run the schema engine
 * for an upgraded schema, so the engine connects to the new database. Every script goes through
 * runClient, which ends the process on any client error.
 */
#include "support/testdatabase.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QTemporaryFile>
#include <QTest>

#include "data/connectionsettings.h"
#include "data/dm.h"
#include "data/schemaupgrade.h"

namespace {
// Gives each fixture in the process its own number, so fixtures alive at the same time get
// different database names.
QAtomicInt counter;

QString env(const char *name) { return qEnvironmentVariable(name); }

// Runs the mariadb client with SQL on its standard input.
QString runClient(const TTestServer &server, const QString &database, const QString &sql,
                  bool batchValue = false) {
  QProcess client;
  QStringList args = server.ClientArgs();
  // Batch mode without column names prints bare tab-separated rows, one per line, which the query
  // helpers split.
  if (batchValue) args << QStringLiteral("--batch") << QStringLiteral("--skip-column-names");
  if (!database.isEmpty()) args << database;
  client.start(QStringLiteral("mariadb"), args);
  if (!client.waitForStarted(10000)) qFatal("cannot start the mariadb client");
  client.write(sql.toUtf8());
  client.closeWriteChannel();
  // Allows up to ten minutes for long scripts such as the ERP files or demo data; a crash or a
  // non-zero exit code ends the whole test process with the client's error text.
  client.waitForFinished(600000);
  const QString errors = QString::fromUtf8(client.readAllStandardError());
  if (client.exitStatus() != QProcess::NormalExit || client.exitCode() != 0)
    qFatal("mariadb client failed on %s: %s", qPrintable(database), qPrintable(errors));
  return QString::fromUtf8(client.readAllStandardOutput());
}

void sourceFolder(const TTestServer &server, const QString &database, const QString &folder) {
  const QDir dir(TestDatabase::SourceDir() + QLatin1Char('/') + folder);
  const QStringList files = dir.entryList({QStringLiteral("*.sql")}, QDir::Files, QDir::Name);
  QString all;
  for (const QString &file : files) {
    QFile f(dir.filePath(file));
    if (!f.open(QIODevice::ReadOnly)) qFatal("cannot read %s", qPrintable(f.fileName()));
    // A DELIMITER ; after every file resets a delimiter that a routine file changed and left
    // changed, so the next file parses. All files run in name order in one client call.
    all += QString::fromUtf8(f.readAll()) + QStringLiteral("\nDELIMITER ;\n");
  }
  runClient(server, database, all);
}

// Host, port, account and name are set, and any _SOCKET value already in the environment is
// removed, so the settings see only this TCP address.
void pointSettingsAt(const char *prefix, const TTestServer &server, const QString &database) {
  const QByteArray p(prefix);
  qputenv(p + "_HOST", "127.0.0.1");
  qputenv(p + "_PORT", server.port.toUtf8());
  qputenv(p + "_USER", server.user.toUtf8());
  qputenv(p + "_PASSWORD", server.password.toUtf8());
  qputenv(p + "_NAME", database.toUtf8());
  qunsetenv(p + "_SOCKET");
}
}  // namespace

bool TestDatabase::Available() { return !env("KORVANE_DB_PORT").isEmpty(); }

bool TestDatabase::RunByTestCommand() { return env("KORVANE_TEST_RUN") == QLatin1String("1"); }

QString TestDatabase::SourceDir() {
  const QString fromEnv = env("KORVANE_SOURCE_DIR");
  return fromEnv.isEmpty() ? QStringLiteral(KORVANE_SOURCE_DIR) : fromEnv;
}

TTestServer TTestServer::Shared() {
  return {env("KORVANE_DB_PORT"), env("KORVANE_DB_SOCKET"), env("KORVANE_DB_USER"),
          env("KORVANE_DB_PASSWORD")};
}

QStringList TTestServer::ClientArgs() const {
  return {QStringLiteral("--no-defaults"), QStringLiteral("-uroot"),
          QStringLiteral("--socket=") + socket, QStringLiteral("--default-character-set=utf8mb4")};
}

QStringList TestDatabase::ClientArgs() { return TTestServer::Shared().ClientArgs(); }

TestDatabase::TestDatabase(const TTestServer &appServer, const TTestServer &erpServer,
                           TAppSchema schema)
    : m_appServer(appServer), m_erpServer(erpServer) {
  if (!Available()) qFatal("no private MariaDB: run the tests through scripts/test");
  // For example, pid 4242, the third fixture and application name tst_users give tag 4242_2 and
  // the names tst_users_app_4242_2 and tst_users_erp_4242_2; a longer name is cut to 20
  // characters.
  const QString tag = QStringLiteral("%1_%2")
                          .arg(QCoreApplication::applicationPid())
                          .arg(counter.fetchAndAddOrdered(1));
  const QString base = QCoreApplication::applicationName().isEmpty()
                           ? QStringLiteral("t")
                           : QCoreApplication::applicationName().left(20);
  m_app = QStringLiteral("%1_app_%2").arg(base, tag);
  m_erp = QStringLiteral("%1_erp_%2").arg(base, tag);
  eachServer(QStringLiteral("DROP DATABASE IF EXISTS `%1`; CREATE DATABASE `%1`;"));
  sourceFolder(m_erpServer, m_erp, QStringLiteral("db/erp"));
  pointSettingsAt("KORVANE_APPDB", m_appServer, m_app);
  pointSettingsAt("KORVANE_ERPDB", m_erpServer, m_erp);
  TDeploymentSettings::Reload();
  fmDM().CloseThreadConnections();
  if (schema == TAppSchema::Upgraded) {
    const TDeploymentSettings &settings = TDeploymentSettings::Current();
    try {
      TSchemaUpgrade(WithWaitBounds(settings.appDb, settings.workerWaits)).Upgrade({});
    } catch (const EKorvaneError &e) {
      qFatal("the schema engine failed on %s: %s", qPrintable(m_app), qPrintable(e.Message()));
    }
  }
}

TestDatabase::~TestDatabase() {
  // The thread's connections are closed before the databases are dropped, so none is left pointing
  // at a database that no longer exists.
  fmDM().CloseThreadConnections();
  eachServer(QStringLiteral("DROP DATABASE IF EXISTS `%1`;"));
}

// Runs sql once for each database, its name as %1; one client run when both
// live on one server.
void TestDatabase::eachServer(const QString &sql) const {
  // When both databases share one socket, the two filled-in copies of the script, one per
  // database, run in a single client start instead of two.
  if (m_appServer.socket == m_erpServer.socket) {
    runClient(m_appServer, QString(), sql.arg(m_app) + sql.arg(m_erp));
    return;
  }
  runClient(m_appServer, QString(), sql.arg(m_app));
  runClient(m_erpServer, QString(), sql.arg(m_erp));
}

void TestDatabase::ExecApp(const QString &sql) const { runClient(m_appServer, m_app, sql); }
void TestDatabase::ExecErp(const QString &sql) const { runClient(m_erpServer, m_erp, sql); }

void TestDatabase::SourceFile(const QString &database, const QString &path) const {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) qFatal("cannot read %s", qPrintable(path));
  runClient(database == m_erp ? m_erpServer : m_appServer, database,
            QString::fromUtf8(f.readAll()));
}

QString TestDatabase::QueryApp(const QString &sql) const {
  // Keeps only the first output line, the first row with its columns tab-joined, which is the
  // single value when one column is selected.
  return runClient(m_appServer, m_app, sql, true).section(QLatin1Char('\n'), 0, 0);
}
QStringList TestDatabase::QueryAppRows(const QString &sql) const {
  return runClient(m_appServer, m_app, sql, true).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}
QString TestDatabase::QueryErp(const QString &sql) const {
  return runClient(m_erpServer, m_erp, sql, true).section(QLatin1Char('\n'), 0, 0);
}

// The generator takes plain database names only; the test databases' names
// are put in afterwards.
void TestDatabase::LoadDemo(int cards, const QDate &date) const {
  QProcess generator;
  generator.start(QStringLiteral("python3"),
                  {SourceDir() + "/db/demo/generate.py", "--cards", QString::number(cards),
                   "--date", date.toString(Qt::ISODate), "--app-db", "kvdemoapp", "--erp-db",
                   "kvdemoerp", "--logins", "/dev/null"});
  QVERIFY(generator.waitForFinished(120000));
  QVERIFY2(generator.exitCode() == 0, generator.readAllStandardError().constData());
  QString text = QString::fromUtf8(generator.readAllStandardOutput());
  // The generator writes SQL for the fixed names kvdemoapp and kvdemoerp. Swapping the quoted
  // names aims it at this fixture, and sourcing it through the application database reaches the
  // ERP one by its qualified name, which needs both on one server.
  text.replace("`kvdemoapp`", '`' + m_app + '`').replace("`kvdemoerp`", '`' + m_erp + '`');
  QTemporaryFile sql;
  QVERIFY(sql.open());
  sql.write(text.toUtf8());
  sql.close();
  SourceFile(m_app, sql.fileName());
}
