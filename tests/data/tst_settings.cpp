// The deployment settings: where the ERP parameter web service is asked
// when the file and the environment name no address, and how its request
// target is sent.
#include <QtTest>

#include "core/identity.h"
#include "data/connectionsettings.h"

class TestSettings : public QObject {
  Q_OBJECT
 private slots:
  void initTestCase() {
    QVERIFY(m_home.isValid());
    qputenv("HOME", m_home.path().toLocal8Bit());
    QStandardPaths::setTestModeEnabled(true);
    InitIdentity();
  }

  // ini: the text of korvane.ini in the data folder (none when empty).
  void serviceAddress_data() {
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
    QTest::newRow("ERP host in the environment wins over the file") << "[ErpDB]\nHost=10.1.2.3\n"
                                                                    << "erp.factory.lan"
                                                                    << ""
                                                                    << "erp.factory.lan:8082";
    QTest::newRow("IPv6 ERP host") << ""
                                   << "fd00::5"
                                   << ""
                                   << "[fd00::5]:8082";
    QTest::newRow("address in the file") << "[ErpDB]\nHost=10.1.2.3\n[ErpService]\n"
                                            "Address=10.9.9.9:9000\n"
                                         << ""
                                         << ""
                                         << "10.9.9.9:9000";
    QTest::newRow("address in the environment") << "[ErpService]\nAddress=10.9.9.9:9000\n"
                                                << "erp.factory.lan"
                                                << "svc.factory.lan:81"
                                                << "svc.factory.lan:81";
  }
  void serviceAddress() {
    QFETCH(QString, ini);
    QFETCH(QString, erpHostEnv);
    QFETCH(QString, serviceEnv);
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
    QTest::newRow("'yes' in the file") << "[ErpService]\nPercentEncode=Yes\n" << "" << true;
    QTest::newRow("'no' in the file") << "[ErpService]\nPercentEncode=no\n" << "" << false;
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

 private:
  // korvane.ini in the data folder holds ini (none when it is empty).
  static void writeIni(const QString &ini) {
    QFile file(DataFolder() + QStringLiteral("korvane.ini"));
    file.remove();
    if (ini.isEmpty()) return;
    QVERIFY(QDir().mkpath(DataFolder()));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(ini.toUtf8());
  }

  static void setOrUnset(const char *name, const QString &value) {
    if (value.isEmpty())
      qunsetenv(name);
    else
      qputenv(name, value.toUtf8());
  }

  QTemporaryDir m_home;
};

QTEST_GUILESS_MAIN(TestSettings)
#include "tst_settings.moc"
