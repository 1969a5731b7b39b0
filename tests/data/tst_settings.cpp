// The deployment settings: where the ERP parameter web service is asked
// when the file and the environment name no address, how its request
// target is sent, and how long the links of the GUI thread and of a worker
// wait.
#include <QtTest>

#include "core/identity.h"
#include "data/connectionsettings.h"

class TestSettings : public QObject {
  Q_OBJECT
 private slots:
  void initTestCase() {
    QVERIFY(m_home.isValid());
    // HOME is pointed at the temporary directory before test mode is switched on, so
    // QStandardPaths locations, the data folder among them, resolve under it and not under the
    // user's own home. InitIdentity runs only after both are in place.
    qputenv("HOME", m_home.path().toLocal8Bit());
    QStandardPaths::setTestModeEnabled(true);
    InitIdentity();
  }

  // ini: the text of korvane.ini in the data folder (none when empty).
  void serviceAddress_data() {
    // The columns are the file's text, the ERP host and service address variables (an empty value
    // means the variable is unset), and the address that Load is expected to give.
    QTest::addColumn<QString>("ini");
    QTest::addColumn<QString>("erpHostEnv");
    QTest::addColumn<QString>("serviceEnv");
    QTest::addColumn<QString>("address");
    QTest::newRow("nothing given: the default ERP host") << ""
                                                         << ""
                                                         << ""
                                                         << "127.0.0.1:8082";
    QTest::newRow("ERP host in the file") << "[ErpDB]\nHost=10.1.2.3\n"
                                          << ""
                                          << ""
                                          << "10.1.2.3:8082";
    // KORVANE_ERPDB_HOST replaces the file's Host, and the default port is still appended, so
    // erp.factory.lan becomes erp.factory.lan:8082.
    QTest::newRow("ERP host in the environment wins over the file") << "[ErpDB]\nHost=10.1.2.3\n"
                                                                    << "erp.factory.lan"
                                                                    << ""
                                                                    << "erp.factory.lan:8082";
    // An IPv6 host is put in brackets before the port is added, so fd00::5 gives [fd00::5]:8082
    // and the port's colon stays apart from the address's own colons.
    QTest::newRow("IPv6 ERP host") << ""
                                   << "fd00::5"
                                   << ""
                                   << "[fd00::5]:8082";
    // A full Address under [ErpService] is used as written, port included, and the [ErpDB] host
    // plays no part.
    QTest::newRow("address in the file") << "[ErpDB]\nHost=10.1.2.3\n[ErpService]\n"
                                            "Address=10.9.9.9:9000\n"
                                         << ""
                                         << ""
                                         << "10.9.9.9:9000";
    // KORVANE_ERP_SERVICE wins over both the file's Address and the ERP host variable.
    QTest::newRow("address in the environment") << "[ErpService]\nAddress=10.9.9.9:9000\n"
                                                << "erp.factory.lan"
                                                << "svc.factory.lan:81"
                                                << "svc.factory.lan:81";
  }
  void serviceAddress() {
    QFETCH(QString, ini);
    QFETCH(QString, erpHostEnv);
    QFETCH(QString, serviceEnv);
    // Each row rewrites the file and sets or clears both variables, so nothing from an earlier row
    // carries over.
    writeIni(ini);
    setOrUnset("KORVANE_ERPDB_HOST", erpHostEnv);
    setOrUnset("KORVANE_ERP_SERVICE", serviceEnv);
    QTEST(TDeploymentSettings::Load().erpServiceAddress, "address");
  }

  // Whether the service's query is sent percent-encoded: off unless the
  // file or the environment (which wins) switches it on.
  void percentEncode_data() {
    QTest::addColumn<QString>("ini");
    QTest::addColumn<QString>("env");
    QTest::addColumn<bool>("on");
    QTest::newRow("nothing given") << "" << "" << false;
    QTest::newRow("on in the file") << "[ErpService]\nPercentEncode=true\n" << "" << true;
    // The file's value is read without regard to case: Yes counts as on and no as off.
    QTest::newRow("'yes' in the file") << "[ErpService]\nPercentEncode=Yes\n" << "" << true;
    QTest::newRow("'no' in the file") << "[ErpService]\nPercentEncode=no\n" << "" << false;
    // An environment value of 0 turns encoding off even though the file turns it on.
    QTest::newRow("the environment wins")
        << "[ErpService]\nPercentEncode=true\n" << "0" << false;
    QTest::newRow("on in the environment") << "" << "1" << true;
  }
  void percentEncode() {
    QFETCH(QString, ini);
    QFETCH(QString, env);
    writeIni(ini);
    setOrUnset("KORVANE_ERP_SERVICE_PERCENT_ENCODE", env);
    QTEST(TDeploymentSettings::Load().erpServicePercentEncode, "on");
  }

  // ini: korvane.ini's text; env: "NAME=value" lines; bounds: connect and
  // read seconds of the screen, then of a worker.
  void waitBounds_data() {
    QTest::addColumn<QString>("ini");
    QTest::addColumn<QStringList>("env");
    QTest::addColumn<QList<int>>("bounds");
    // The defaults are 5 s to connect and 20 s to read on the GUI thread, and 30 s and 60 s for a
    // worker.
    QTest::newRow("defaults") << "" << QStringList{} << QList<int>{5, 20, 30, 60};
    QTest::newRow("from the file")
        << "[Timeouts]\nConnect=3\nRead=12\nLoaderConnect=20\nLoaderRead=90\n" << QStringList{}
        << QList<int>{3, 12, 20, 90};
    // Each variable overrides only its own bound. The file's Read=12 loses to 8, the worker's
    // connect becomes 9, and the other two keep their defaults.
    QTest::newRow("the environment wins over the file")
        << "[Timeouts]\nRead=12\n"
        << QStringList{"KORVANE_READ_TIMEOUT=8", "KORVANE_LOADER_CONNECT_TIMEOUT=9"}
        << QList<int>{5, 8, 9, 60};
    // Zero, non-numeric text and a negative value are each replaced by that bound's default rather
    // than used.
    QTest::newRow("not a positive number: the default")
        << "[Timeouts]\nConnect=0\nRead=soon\n" << QStringList{"KORVANE_LOADER_READ_TIMEOUT=-4"}
        << QList<int>{5, 20, 30, 60};
  }
  void waitBounds() {
    QFETCH(QString, ini);
    QFETCH(QStringList, env);
    QFETCH(QList<int>, bounds);
    writeIni(ini);
    // All four timeout variables are cleared first, so a row sees only the variables it lists.
    for (const char *name : {"KORVANE_CONNECT_TIMEOUT", "KORVANE_READ_TIMEOUT",
                             "KORVANE_LOADER_CONNECT_TIMEOUT", "KORVANE_LOADER_READ_TIMEOUT"})
      qunsetenv(name);
    for (const QString &line : env)
      qputenv(line.section('=', 0, 0).toLatin1(), line.section('=', 1).toUtf8());
    const TDeploymentSettings d = TDeploymentSettings::Load();
    QCOMPARE((QList<int>{d.screenWaits.connectSeconds, d.screenWaits.readSeconds,
                         d.workerWaits.connectSeconds, d.workerWaits.readSeconds}),
             bounds);
    // The row's variables are removed again, so later rows and tests start without them.
    for (const QString &line : env) qunsetenv(line.section('=', 0, 0).toLatin1());
  }

  // Our own database's sessions wait for a row lock less long than for an
  // answer; the ERP's keep the server's lock wait.
  void lockWaitsEndBeforeTheReadTimeout_data() {
    QTest::addColumn<int>("read");
    QTest::addColumn<int>("lockWait");
    // The expected lock waits are three quarters of the read seconds, rounded down but never below
    // one: 20 gives 15, 3 gives 2 and 1 gives 1.
    QTest::newRow("GUI thread's default") << 20 << 15;
    QTest::newRow("worker's default") << 60 << 45;
    QTest::newRow("short") << 3 << 2;
    QTest::newRow("shortest") << 1 << 1;
  }
  void lockWaitsEndBeforeTheReadTimeout() {
    QFETCH(int, read);
    QFETCH(int, lockWait);
    // An empty text deletes korvane.ini, so appDb and erpDb come from the defaults alone.
    writeIni({});
    const TDeploymentSettings d = TDeploymentSettings::Load();
    // Connect is held at 5 s; only the read bound varies from row to row.
    const TWaitBounds bounds{5, read};
    QCOMPARE(WithWaitBounds(d.appDb, bounds).lockWaitSeconds, lockWait);
    // The read timeout passes through unchanged, while the lock wait is derived from it.
    QCOMPARE(WithWaitBounds(d.appDb, bounds).readTimeoutSeconds, read);
    // The ERP connection's lock wait stays 0 whatever bounds it is given.
    QCOMPARE(WithWaitBounds(d.erpDb, bounds).lockWaitSeconds, 0);
  }

 private:
  // korvane.ini in the data folder with text; none when text is empty.
  static void writeIni(const QString &text) {
    // The old file is removed first, so an empty text leaves no file at all rather than an empty
    // one. The folder is created only when there is something to write.
    QFile file(DataFolder() + QStringLiteral("korvane.ini"));
    file.remove();
    if (text.isEmpty()) return;
    // QVERIFY in this helper records the failure and returns from writeIni only; the calling test
    // then goes on to Load.
    QVERIFY(QDir().mkpath(DataFolder()));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(text.toUtf8());
  }

  static void setOrUnset(const char *name, const QString &value) {
    // An empty value means unset, so no row can test a variable that is defined but empty.
    if (value.isEmpty())
      qunsetenv(name);
    else
      qputenv(name, value.toUtf8());
  }

  // The directory lives as long as the test object, so HOME stays valid for every test, and it is
  // deleted when the object is destroyed.
  QTemporaryDir m_home;
};

QTEST_GUILESS_MAIN(TestSettings)
#include "tst_settings.moc"
