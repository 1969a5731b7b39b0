// The start-up connecting thread against the private MariaDB, with a
// stand-in ping program first on PATH.
#include "data/dm.h"
#include "core/identity.h"
#include "data/messages.h"
#include "core/runlog.h"
#include "support/testdatabase.h"
#include "core/utilities.h"

#include <QtTest>
#include <atomic>

namespace {

// Records the custom event types from UM_START to UM_CARD_READ in arrival order and accepts them.
// Every other event goes on to QObject.
class Recorder : public QObject {
 public:
  QList<int> messages;
  bool event(QEvent *e) override {
    if (e->type() >= QEvent::Type(UM_START) && e->type() <= QEvent::Type(UM_CARD_READ)) {
      messages << int(e->type());
      return true;
    }
    return QObject::event(e);
  }
};

// A ping that answers like a reachable host (exit 0, a TTL) or like a
// silent one (exit 1, nothing).
void installPing(QTemporaryDir &dir, bool answers) {
  // Writes a script named ping into the folder and makes it executable by its owner.
  const QString path = dir.filePath(QStringLiteral("ping"));
  QFile f(path);
  QVERIFY(f.open(QIODevice::WriteOnly));
  f.write(answers ? "#!/bin/sh\necho '64 bytes from 127.0.0.1: icmp_seq=1 ttl=64 time=0.1 ms'\nexit 0\n"
                  : "#!/bin/sh\nexit 1\n");
  f.close();
  f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  // Putting the folder first on PATH makes this script the ping that is found. Each caller
  // restores the old PATH.
  qputenv("PATH", dir.path().toUtf8() + ':' + qgetenv("PATH"));
}

// Gives empty text when the run log file cannot be opened.
QString runLogText() {
  QFile f(RunLogFileName());
  return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

}  // namespace

class TestConnecting : public QObject {
  Q_OBJECT
 private slots:
  void initTestCase() {
    // Qt's test mode moves standard locations away from the user's own folders.
    QStandardPaths::setTestModeEnabled(true);
    InitIdentity();
    KORVANE_REQUIRE_DATABASE();
    // Shortens the pause between ping tries for the silent-host case.
    SetPingRetryPauseForTests(10);
  }
  void init() { StartRunLog(); }
  void cleanup() { StopRunLog(); }

  void connectsThenRunsTheCallbackOnItsOwnConnections() {
    QTemporaryDir bin;
    const QByteArray oldPath = qgetenv("PATH");
    installPing(bin, true);
    TestDatabase db;
    auto q = fmDM().NewAppQuery();
    q->SetSQL("select connection_id() as id");
    q->Open();
    // The GUI thread's connection id, compared later with the callback's.
    const qint64 guiConnection = q->AsInt("id");
    // Releases the GUI-thread query before the connecting thread starts.
    q.reset();

    Recorder target;
    // Atomic because the callback writes them from the connecting thread.
    std::atomic<qint64> loaderConnection{0};
    std::atomic<bool> otherThread{false};
    QThread *gui = QThread::currentThread();
    // The callback runs after the connection succeeds and opens its query there, so it reports
    // that thread's connection id.
    fmDM().ConnectAsync(&target, [&] {
      otherThread = QThread::currentThread() != gui;
      auto lq = fmDM().NewAppQuery();
      lq->SetSQL("select connection_id() as id");
      lq->Open();
      loaderConnection = lq->AsInt("id");
    });
    // Waits for the thread to end, then delivers its posted events to target at once, so messages
    // is complete before the check.
    fmDM().WaitConnectingThread();
    QCoreApplication::sendPostedEvents(&target);
    qputenv("PATH", oldPath);
    QCOMPARE(target.messages, (QList<int>{UM_DB_CONNECTING, UM_DB_CONNECTED}));
    QVERIFY(otherThread);
    QVERIFY(loaderConnection != 0 && loaderConnection != guiConnection);
  }

  void silentHostFailsWithThePingText() {
    QTemporaryDir bin;
    const QByteArray oldPath = qgetenv("PATH");
    installPing(bin, false);
    TestDatabase db;
    Recorder target;
    bool callbackRan = false;
    fmDM().ConnectAsync(&target, [&] { callbackRan = true; });
    fmDM().WaitConnectingThread();
    QCoreApplication::sendPostedEvents(&target);
    qputenv("PATH", oldPath);
    QCOMPARE(target.messages, (QList<int>{UM_DB_CONNECTING, UM_DB_CONNECT_FAILED}));
    // The callback is not run when the connection fails.
    QVERIFY(!callbackRan);
    const QString log = runLogText();
    // Ten numbered ping failures, then the failure line with the ping text.
    QCOMPARE(log.count(QStringLiteral("PING 127.0.0.1 第")), 10);
    QVERIFY(log.contains(QStringLiteral("数据库[AppDB]连接失败：PING服务器失败")));
  }

  void refusedConnectionLogsTheClientMessage() {
    QTemporaryDir bin;
    const QByteArray oldPath = qgetenv("PATH");
    installPing(bin, true);
    TestDatabase db;
    // The wrong password comes through the environment; Reload reads the settings again, and
    // CloseThreadConnections makes the next connect use it.
    qputenv("KORVANE_ERPDB_PASSWORD", "wrong password");
    TDeploymentSettings::Reload();
    fmDM().CloseThreadConnections();
    Recorder target;
    fmDM().ConnectAsync(&target, {});
    fmDM().WaitConnectingThread();
    QCoreApplication::sendPostedEvents(&target);
    qputenv("PATH", oldPath);
    QCOMPARE(target.messages, (QList<int>{UM_DB_CONNECTING, UM_DB_CONNECT_FAILED}));
    const QString log = runLogText();
    QVERIFY(log.contains(QStringLiteral("数据库[ErpDB]连接失败：Access denied")));
    // The refusal message is logged, but the password itself must never reach the run log.
    QVERIFY2(!log.contains(QStringLiteral("wrong password")), "a password reached the run log");
  }

  void failingCallbackIsLogged() {
    QTemporaryDir bin;
    const QByteArray oldPath = qgetenv("PATH");
    installPing(bin, true);
    TestDatabase db;
    Recorder target;
    // An exception thrown by the callback is caught and logged with its message. Only the log line
    // is checked here.
    fmDM().ConnectAsync(&target, [] { throw EKorvaneError(QStringLiteral("加载失败")); });
    fmDM().WaitConnectingThread();
    qputenv("PATH", oldPath);
    QVERIFY(runLogText().contains(QStringLiteral("数据库连接后调用回调函数失败：加载失败")));
  }
};

QTEST_MAIN(TestConnecting)
#include "tst_connecting.moc"
