// A database server that stops answering without closing its connections
// (a frozen host, a pulled cable): every wait ends within its bound as a
// failed connect, a lost connection or a commit of unknown result, told in
// the program's words; once the server answers again the links work, and a
// session the program gave up on is ended, so its locks do not hold up the
// work repeated after it. The server is one of this test's own; a relay
// plays the network that drops every packet.
#include <QElapsedTimer>
#include <QtTest>
#include <optional>
#include <thread>

#include "data/connectionerrors.h"
#include "data/connectionsettings.h"
#include "data/dm.h"
#include "lossyproxy.h"
#include "support/apptest.h"
#include "support/privateserver.h"
#include "support/testdatabase.h"

namespace {

// Small bounds keep the test short; the lock wait follows from the read
// time-out (2 s).
constexpr int kConnectSeconds = 2;
constexpr int kReadSeconds = 3;
// Generous: a wait is over within one read time-out and one connect.
constexpr qint64 kBoundMs = 4 * 1000 * (kReadSeconds + kConnectSeconds);

// The unit of work every case repeats: lock row 1 of k.
std::unique_ptr<TTransaction> LockRow() {
  auto unit = fmDM().NewTransaction(fmDM().AppDB());
  auto q = fmDM().NewAppQuery(unit.get());
  q->SetSQL("select id from k where id = 1 for update");
  q->Open();
  return unit;
}

// The statement the silent relay swallows.
constexpr const char *kSilenceMarker = "'the network goes silent'";

// The application database is reached through the relay from now on (the
// next TestDatabase points it back at the server).
void RouteAppDbThrough(const TLossyProxy &proxy) {
  qputenv("KORVANE_APPDB_PORT", QByteArray::number(proxy.Port()));
  TDeploymentSettings::Reload();
  fmDM().CloseThreadConnections();
}

void Exec(TTransaction *unit, const QString &sql) {
  auto q = fmDM().NewAppQuery(unit);
  q->SetSQL(sql);
  q->ExecSQL();
}

struct TFailure {
  bool thrown = false;
  qint64 ms = 0;
  int code = 0;
  bool connectFailed = false;
  bool lost = false;
  bool resultUnknown = false;
  QString message;
};

template <class Work>
TFailure Failing(Work work) {
  TFailure failure;
  QElapsedTimer clock;
  clock.start();
  try {
    work();
  } catch (const ESqlError &e) {
    failure.thrown = true;
    failure.code = e.Code();
    failure.connectFailed = e.ConnectFailed();
    failure.lost = e.IsLostConnection();
    failure.resultUnknown = e.ResultUnknown();
    failure.message = e.Message();
  }
  failure.ms = clock.elapsed();
  return failure;
}

}  // namespace

class TestFreeze : public QObject {
  Q_OBJECT
 private slots:
  void initTestCase() {
    UsePrivateDataFolder();
    KORVANE_REQUIRE_DATABASE();
    qputenv("KORVANE_CONNECT_TIMEOUT", QByteArray::number(kConnectSeconds));
    qputenv("KORVANE_READ_TIMEOUT", QByteArray::number(kReadSeconds));
    m_server = std::make_unique<TPrivateServer>();
  }

  void init() {
    m_db = std::make_unique<TestDatabase>(m_server->Address(), m_server->Address());
    m_db->ExecApp("create table k (id int primary key, v int); insert into k values (1, 0)");
  }
  void cleanup() { m_db.reset(); }
  void cleanupTestCase() { m_server.reset(); }

  // A server frozen before the first connect: the connect gives up after
  // its bound, naming the database; afterwards the next statement connects.
  void frozenBeforeConnect_data() {
    QTest::addColumn<bool>("erp");
    QTest::addColumn<QString>("text");
    QTest::newRow("application database") << false << "无法连接应用数据库，操作没有完成：";
    QTest::newRow("ERP database") << true << "无法连接ERP数据库，操作没有完成：";
  }
  void frozenBeforeConnect() {
    QFETCH(bool, erp);
    QFETCH(QString, text);
    fmDM().CloseThreadConnections();
    TFailure failure;
    {
      TFrozen frozen(*m_server);
      failure = Failing([erp] {
        auto q = erp ? fmDM().NewErpQuery() : fmDM().NewAppQuery();
        q->SetSQL("select 1");
        q->Open();
      });
    }
    QVERIFY(failure.thrown);
    QVERIFY(failure.connectFailed);
    QVERIFY2(failure.message.startsWith(text), qPrintable(failure.message));
    QVERIFY2(failure.ms < kBoundMs, qPrintable(QString::number(failure.ms)));
    auto q = erp ? fmDM().NewErpQuery() : fmDM().NewAppQuery();
    q->SetSQL("select 2 as two");
    q->Open();
    QCOMPARE(q->AsInt("two"), 2);
  }

  // A unit holds a row lock when the server stops answering its next
  // statement: the client gives up within its bound, as a lost connection.
  // Frozen, the server ends the session itself once it goes on (it reads
  // the client's goodbye); behind a silent network it never learns the
  // client left, and the session would keep the lock, so the repeated unit
  // would wait for it until its lock wait timed out (1205). The program
  // ends that session first: at once when the server answers the
  // reconnect, else when the next link connects.
  void givenUpSessionIsEnded_data() {
    QTest::addColumn<bool>("frozen");
    QTest::addColumn<bool>("silent");
    QTest::newRow("server frozen") << true << false;
    QTest::newRow("network silent") << false << true;
    QTest::newRow("network silent, server frozen") << true << true;
  }
  void givenUpSessionIsEnded() {
    QFETCH(bool, frozen);
    QFETCH(bool, silent);
    std::unique_ptr<TLossyProxy> proxy;
    if (silent) {
      proxy = std::make_unique<TLossyProxy>(m_server->Address().port.toInt(), kSilenceMarker,
                                            TLossyProxy::Cut::Silence);
      RouteAppDbThrough(*proxy);
    }
    auto unit = LockRow();
    TFailure failure;
    {
      std::optional<TFrozen> freeze;
      if (frozen) freeze.emplace(*m_server);
      failure = Failing([&unit] { Exec(unit.get(), QStringLiteral("select ") + kSilenceMarker); });
    }
    QVERIFY(failure.thrown);
    QVERIFY2(failure.lost, qPrintable(failure.message));
    QVERIFY2(failure.message.startsWith("应用数据库连接中断或没有响应，操作没有完成："),
             qPrintable(failure.message));
    QVERIFY2(failure.ms < kBoundMs, qPrintable(QString::number(failure.ms)));
    QVERIFY(!unit->Active());
    // The repeat takes the lock and writes.
    auto again = LockRow();
    Exec(again.get(), "update k set v = v + 1 where id = 1");
    again->Commit();
    QCOMPARE(m_db->QueryApp("select v from k where id = 1"), QStringLiteral("1"));
  }

  // A server frozen with COMMIT on its way: the caller hears "result
  // unknown", never a failure it would repeat; afterwards the row's lock is
  // free and the connection takes the next unit.
  void frozenDuringCommit() {
    auto unit = LockRow();
    Exec(unit.get(), "update k set v = 10 where id = 1");
    TFailure failure;
    {
      TFrozen frozen(*m_server);
      failure = Failing([&unit] { unit->Commit(); });
    }
    QVERIFY(failure.thrown);
    QVERIFY(failure.resultUnknown);
    QVERIFY2(failure.message.contains(QStringLiteral("提交结果未知")), qPrintable(failure.message));
    QVERIFY2(failure.ms < kBoundMs, qPrintable(QString::number(failure.ms)));
    auto again = LockRow();
    Exec(again.get(), "update k set v = v + 1 where id = 1");
    again->Commit();
    // The frozen commit took effect when the server went on, or not at all
    // when its session was ended first; never twice.
    const QString v = m_db->QueryApp("select v from k where id = 1");
    QVERIFY2(v == QStringLiteral("11") || v == QStringLiteral("1"), qPrintable(v));
  }

  // A lock wait ends before the read time-out, as the lock-wait time-out
  // that units run again, not as a lost connection.
  void lockWaitEndsBeforeTheReadTimeout() {
    auto holder = LockRow();
    const TFailure failure = Failing([] {
      // Another terminal's unit: another thread, with the GUI thread's bounds.
      std::exception_ptr thrown;
      std::thread other([&thrown] {
        SetThreadWaits(TThreadWaits::Screen);
        try {
          LockRow();
        } catch (...) {
          thrown = std::current_exception();
        }
        fmDM().CloseThreadConnections();
      });
      other.join();
      if (thrown) std::rethrow_exception(thrown);
    });
    holder->Rollback();
    QVERIFY(failure.thrown);
    QCOMPARE(failure.code, 1205);
    QVERIFY2(failure.ms < kBoundMs, qPrintable(QString::number(failure.ms)));
  }

 private:
  std::unique_ptr<TPrivateServer> m_server;
  std::unique_ptr<TestDatabase> m_db;
};

QTEST_MAIN(TestFreeze)
#include "tst_freeze.moc"
