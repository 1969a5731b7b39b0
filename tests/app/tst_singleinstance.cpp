// One program per data folder: a second start is told "程序已经在运行" and
// ends; the update installer's restart ("skip-upgrade") waits for the old
// program to end; a lock left by a program that died is taken over.
#include <QFile>
#include <QLockFile>
#include <QSysInfo>
#include <QtTest>
#include <thread>

#include "app/singleinstance.h"
#include "core/instancelock.h"
#include "support/apptest.h"

class TestSingleInstance : public QObject {
  Q_OBJECT
 private slots:
  void initTestCase() { UsePrivateDataFolder(); }
  void cleanup() {
    ReleaseInstanceLock();
    QFile::remove(InstanceLockFileName());
  }

  // holder: who holds the lock when the program starts; releasedAfterMs:
  // when that holder ends (-1: never).
  void secondStart_data() {
    QTest::addColumn<QString>("holder");
    QTest::addColumn<bool>("skipUpgrade");
    QTest::addColumn<int>("releasedAfterMs");
    QTest::addColumn<bool>("runs");
    QTest::newRow("nobody") << "none" << false << -1 << true;
    QTest::newRow("a running program") << "running" << false << -1 << false;
    QTest::newRow("a running program, skip-upgrade, it ends") << "running" << true << 500 << true;
    QTest::newRow("a program that died") << "dead" << false << -1 << true;
    // After a power cut the program may get the id of the one that died.
    QTest::newRow("a program that died with this process's id")
        << "dead, same id" << false << -1 << true;
  }
  void secondStart() {
    QFETCH(QString, holder);
    QFETCH(bool, skipUpgrade);
    QFETCH(int, releasedAfterMs);
    QFETCH(bool, runs);
    // Another QLockFile on the same file stands for the other program: its
    // holder (this process) is alive, so the lock is not stale.
    QLockFile other(InstanceLockFileName());
    if (holder == QLatin1String("running")) QVERIFY(other.tryLock(0));
    if (holder.startsWith(QLatin1String("dead"))) {
      const QByteArray pid = holder.endsWith(QLatin1String("same id"))
                                 ? QByteArray::number(QCoreApplication::applicationPid())
                                 : QByteArrayLiteral("2147483646");
      QFile file(InstanceLockFileName());
      QVERIFY(file.open(QIODevice::WriteOnly));
      file.write(pid + "\n" + QCoreApplication::applicationName().toUtf8() + "\n" +
                 QSysInfo::machineHostName().toUtf8() + "\n");
    }
    std::thread ending;
    if (releasedAfterMs >= 0)
      ending = std::thread([&other, releasedAfterMs] {
        std::this_thread::sleep_for(std::chrono::milliseconds(releasedAfterMs));
        other.unlock();
      });
    TMessageResponder boxes;
    TAppOptions options;
    options.SkipUpgrade = skipUpgrade;
    const bool ran = EnsureSingleInstance(options);
    if (ending.joinable()) ending.join();
    QCOMPARE(ran, runs);
    QCOMPARE(boxes.requests.size(), runs ? 0 : 1);
    if (!runs) QCOMPARE(boxes.requests.first().text, QStringLiteral("程序已经在运行"));
    // The program that runs holds the lock against the next start.
    if (runs) QVERIFY(!QLockFile(InstanceLockFileName()).tryLock(0));
  }
};

QTEST_MAIN(TestSingleInstance)
#include "tst_singleinstance.moc"
