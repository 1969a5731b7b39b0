// The query class against the private MariaDB: parameters, types, result
// sets, transactions and the lost-connection rule.
#include <QtTest>
#include <atomic>
#include <memory>
#include <thread>

#include "core/identity.h"
#include "core/runlog.h"
#include "data/connectionsettings.h"
#include "data/dm.h"
#include "data/sqlparams.h"
#include "data/wallclock.h"
#include "lossyproxy.h"
#include "support/apptest.h"
#include "support/testdatabase.h"

namespace {

// Kills, from its own connection, each new session that runs a statement
// starting with `marker`, up to `times` sessions; gives up after 20 s.
class Killer {
 public:
  Killer(const QString &database, const QString &marker, int times) {
    m_thread = std::thread([this, database, marker, times] { run(database, marker, times); });
  }
  ~Killer() { m_thread.join(); }
  int killed() const { return m_killed; }

 private:
  void run(const QString &database, const QString &marker, int times) {
    QSet<qint64> seen;
    for (int i = 0; i < 400 && m_killed < times; ++i) {
      auto q = fmDM().NewAppQuery();
      q->SetSQL(
          QStringLiteral("select id from information_schema.processlist where info like :m and db "
                         "= :db and id <> connection_id()"));
      q->SetText("m", marker + QLatin1Char('%'));
      q->SetText("db", database);
      q->Open();
      for (; !q->Eof(); q->Next()) {
        const qint64 id = q->AsInt(0);
        if (seen.contains(id)) continue;
        seen.insert(id);
        auto kill = fmDM().NewAppQuery();
        kill->SetSQL(QStringLiteral("KILL :id"));
        kill->SetInt("id", id);
        kill->ExecSQL();
        ++m_killed;
      }
      q.reset();
      QThread::msleep(50);
    }
    fmDM().CloseThreadConnections();
  }
  std::thread m_thread;
  std::atomic<int> m_killed{0};
};

qint64 count(const TestDatabase &db, const QString &table) {
  return db.QueryApp("select count(*) from " + table).toLongLong();
}

// The application database is reached through the relay from now on (the
// next TestDatabase points it back at the server).
void routeAppDbThrough(const TLossyProxy &proxy) {
  qputenv("KORVANE_APPDB_PORT", QByteArray::number(proxy.Port()));
  TDeploymentSettings::Reload();
  fmDM().CloseThreadConnections();
}

// One statement through the mariadb client, outside any test database.
QString serverValue(const QString &sql) {
  QProcess client;
  client.start("mariadb", TestDatabase::ClientArgs() << "--batch"
                                                     << "--skip-column-names"
                                                     << "-e" << sql);
  client.waitForFinished(60000);
  return QString::fromUtf8(client.readAllStandardOutput()).trimmed();
}

qint64 connectionId(TTransaction *transaction) {
  auto q = fmDM().NewAppQuery(transaction);
  q->SetSQL("select connection_id() as id");
  q->Open();
  return q->AsInt("id");
}

}  // namespace

class TestQuery : public QObject {
  Q_OBJECT
 private slots:
  void initTestCase() {
    UsePrivateDataFolder();
    KORVANE_REQUIRE_DATABASE();
  }

  void parsesNamedParameters_data() {
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("names");
    QTest::newRow("plain") << "select * from t where a=:a and b = :b_2"
                           << "select * from t where a=? and b = ?" << QStringList{"a", "b_2"};
    QTest::newRow("repeated") << "select :x, :x"
                              << "select ?, ?" << QStringList{"x", "x"};
    QTest::newRow("quoted literal")
        << "select ':no', \"x:no\", `c:no` from t where a=:yes"
        << "select ':no', \"x:no\", `c:no` from t where a=?" << QStringList{"yes"};
    QTest::newRow("escaped quote") << "select 'it\\'s :no', 'a''b:no', :p"
                                   << "select 'it\\'s :no', 'a''b:no', ?" << QStringList{"p"};
    QTest::newRow("comments") << "select 1 -- :no\n, /* :no */ :p # :no"
                              << "select 1 -- :no\n, /* :no */ ? # :no" << QStringList{"p"};
    QTest::newRow("assignment and cast") << "set @a:=1; select a::int, :p"
                                         << "set @a:=1; select a::int, ?" << QStringList{"p"};
    QTest::newRow("time literal") << "select '12:30:00'"
                                  << "select '12:30:00'" << QStringList{};
  }
  void parsesNamedParameters() {
    QFETCH(QString, sql);
    QFETCH(QString, text);
    QFETCH(QStringList, names);
    const TParsedSql parsed = ParseNamedParameters(sql.toUtf8());
    QCOMPARE(QString::fromUtf8(parsed.text), text);
    QStringList got;
    for (const auto &n : parsed.names) got << QString::fromStdString(n);
    QCOMPARE(got, names);
  }

  void roundTripsValues() {
    TestDatabase db;
    db.ExecApp(
        "create table v (id bigint primary key, t varchar(100), d date, dt datetime, b blob, r "
        "double, n int null, j longtext)");
    const QString longText =
        QString(70000, QChar(0x9526));  // 锦 × 70000: longer than any first buffer
    auto ins = fmDM().NewAppQuery();
    ins->SetSQL("insert into v values (:id, :t, :d, :dt, :b, :r, :n, :j)");
    ins->SetInt("id", Q_INT64_C(9007199254740993));
    ins->SetText("t", QStringLiteral("红三角+蓝A 'x' \"y\" :z 😀"));
    ins->SetDate("d", QDate(2026, 12, 16));
    ins->SetDateTime("dt", QDateTime(QDate(2026, 12, 16), QTime(8, 0, 1)));
    ins->SetBlob("b", QByteArray("\0\x01\xff", 3));
    ins->SetDouble("r", 1.5);
    ins->SetNull("n");
    ins->SetText("j", longText);
    ins->ExecSQL();
    QCOMPARE(ins->RowsAffected(), 1u);

    for (bool forwardOnly : {false, true}) {
      auto q = fmDM().NewAppQuery();
      q->SetForwardOnly(forwardOnly);
      q->SetSQL("select * from v where id = :id");
      q->SetInt("id", Q_INT64_C(9007199254740993));
      q->Open();
      QVERIFY(!q->Eof());
      QCOMPARE(q->AsInt("id"), Q_INT64_C(9007199254740993));
      QCOMPARE(q->AsString("T"), QStringLiteral("红三角+蓝A 'x' \"y\" :z 😀"));
      QCOMPARE(q->AsDate("d"), QDate(2026, 12, 16));
      QCOMPARE(q->AsDateTime("dt"), QDateTime(QDate(2026, 12, 16), QTime(8, 0, 1)));
      QCOMPARE(q->AsBlob("b"), QByteArray("\0\x01\xff", 3));
      QCOMPARE(q->AsDouble("r"), 1.5);
      QVERIFY(q->IsNull("n"));
      QVERIFY(q->AsVariant("n").isNull());
      QCOMPARE(q->AsString("j"), longText);
      QCOMPARE(q->FieldIndex("missing"), -1);
      QVERIFY_THROWS_EXCEPTION(EDataError, q->AsString("missing"));
      q->Next();
      QVERIFY(q->Eof());
    }
  }

  void unboundParameterIsADataError() {
    TestDatabase db;
    auto q = fmDM().NewAppQuery();
    q->SetSQL("select :a");
    QVERIFY_THROWS_EXCEPTION(EDataError, q->Open());
  }

  void callReturnsSeveralResultSets() {
    TestDatabase db;
    db.ExecApp(
        "DELIMITER $$\ncreate procedure two(in n int) begin select n as a; select n + 1 as b union "
        "select n + 2; end$$\nDELIMITER ;");
    auto q = fmDM().NewAppQuery();
    q->SetSQL("call two(:n)");
    q->SetInt("n", 5);
    q->Open();
    QCOMPARE(q->AsInt("a"), 5);
    QVERIFY(q->NextResultSet());
    QCOMPARE(q->AsInt("b"), 6);
    q->Next();
    QCOMPARE(q->AsInt("b"), 7);
    QVERIFY(!q->NextResultSet());
    q->Close();
    // The connection takes the next statement.
    q->SetSQL("select 1 as one");
    q->Open();
    QCOMPARE(q->AsInt("one"), 1);
  }

  void transactionNamesDifferBySuffix() {
    // Made within the same millisecond they still differ: the random suffix.
    QSet<QString> suffixes;
    for (int i = 0; i < 50; ++i) {
      const QString name = TTransaction::MakeName("qtx_work");
      const auto match = QRegularExpression("^qtx_work_trans\\d+_(\\d{3})$").match(name);
      QVERIFY2(match.hasMatch(), qPrintable(name));
      suffixes.insert(match.captured(1));
    }
    QVERIFY(suffixes.size() > 1);
  }

  void sharedTransactionRollsBackOnSqlError() {
    TestDatabase db;
    db.ExecApp("create table k (id int primary key)");
    auto tran = fmDM().NewTransaction(fmDM().AppDB());
    auto first = fmDM().NewAppQuery(tran.get());
    auto second = fmDM().NewAppQuery(tran.get());
    first->SetSQL("insert into k values (:id)");
    first->SetInt("id", 1);
    first->ExecSQL();
    first->Close();  // does not commit the shared transaction
    QVERIFY(tran->Active());
    QCOMPARE(count(db, "k"), 0);
    second->SetSQL("insert into k values (:id)");
    second->SetInt("id", 1);
    QVERIFY_THROWS_EXCEPTION(ESqlError, second->ExecSQL());
    QVERIFY(!tran->Active());  // rolled back before the error reached us
    // The link runs the next unit: had the first row stayed pending on it,
    // this commit would write it too.
    auto next = fmDM().NewAppQuery();
    next->SetSQL("insert into k values (2)");
    next->ExecSQL();
    QCOMPARE(count(db, "k"), 1);
    QCOMPARE(db.QueryApp("select id from k"), QStringLiteral("2"));
  }

  void ownTransactionCommitsWithoutClose() {
    TestDatabase db;
    db.ExecApp("create table k (id int primary key)");
    {
      auto q = fmDM().NewAppQuery();
      q->SetSQL("select count(*) from k");
      q->Open();
      auto w = fmDM().NewAppQuery();  // independent of q's open transaction
      w->SetSQL("insert into k values (7)");
      w->ExecSQL();
    }
    QCOMPARE(count(db, "k"), 1);
  }

  void lostConnectionIsRetriedInOwnTransaction_data() {
    QTest::addColumn<int>("kills");
    QTest::addColumn<bool>("succeeds");
    QTest::newRow("killed once") << 1 << true;
    QTest::newRow("killed on the retry too") << 2 << false;
  }
  void lostConnectionIsRetriedInOwnTransaction() {
    QFETCH(int, kills);
    QFETCH(bool, succeeds);
    TestDatabase db;
    Killer killer(db.AppName(), "SELECT SLEEP(", kills);
    auto q = fmDM().NewAppQuery();
    q->SetSQL("SELECT SLEEP(:s) as slept");
    q->SetInt("s", 3);
    bool ok = true;
    int code = 0;
    try {
      q->Open();
    } catch (const ESqlError &e) {
      ok = false;
      code = e.Code();
    }
    QCOMPARE(ok, succeeds);
    if (!ok)
      QVERIFY2(code == 2013 || code == 2006 || code == 1927, qPrintable(QString::number(code)));
  }

  void nextStatementReconnectsAfterServerDroppedConnection() {
    TestDatabase db;
    auto q = fmDM().NewAppQuery();
    q->SetSQL("select connection_id() as id");
    q->Open();
    const qint64 first = q->AsInt("id");
    q->Close();
    db.ExecApp(QStringLiteral("KILL %1").arg(first));  // what a server restart looks like to us
    q->Open();
    QVERIFY(q->AsInt("id") != first);
  }

  void lostConnectionInSharedTransactionIsNotRerun() {
    TestDatabase db;
    db.ExecApp("create table k (id int primary key)");
    auto tran = fmDM().NewTransaction(fmDM().AppDB());
    auto q = fmDM().NewAppQuery(tran.get());
    q->SetSQL("insert into k values (1)");
    q->ExecSQL();
    Killer killer(db.AppName(), "SELECT SLEEP(", 1);
    q->SetSQL("SELECT SLEEP(3)");
    QVERIFY_THROWS_EXCEPTION(ESqlError, q->ExecSQL());
    QVERIFY(!tran->Active());
    tran->Commit();  // nothing left to commit
    QCOMPARE(count(db, "k"), 0);
    // The connection is usable again.
    auto again = fmDM().NewAppQuery();
    again->SetSQL("select 2 as two");
    again->Open();
    QCOMPARE(again->AsInt("two"), 2);
  }

  // ERP times are Unix seconds shifted by eight hours, read in the local
  // zone's current offset; a zone without daylight saving keeps the
  // expected texts fixed.
  void erpTimesUseTheShiftedConversion_data() {
    QTest::addColumn<QByteArray>("zone");
    QTest::addColumn<qint64>("unixTime");
    QTest::addColumn<QString>("text");
    QTest::newRow("epoch, UTC") << QByteArray("UTC") << qint64(0) << "1970-01-01 08:00:00";
    QTest::newRow("epoch, Shanghai")
        << QByteArray("Asia/Shanghai") << qint64(0) << "1970-01-01 16:00:00";
    QTest::newRow("day start, Shanghai")
        << QByteArray("Asia/Shanghai") << qint64(1765785600) << "2025-12-16 00:00:00";
    QTest::newRow("late evening, Shanghai")
        << QByteArray("Asia/Shanghai") << qint64(1765864799) << "2025-12-16 21:59:59";
  }
  void erpTimesUseTheShiftedConversion() {
    QFETCH(QByteArray, zone);
    QFETCH(qint64, unixTime);
    QFETCH(QString, text);
    const QByteArray previous = qgetenv("TZ");
    qputenv("TZ", zone);
    QCOMPARE(DateTimeToText(unixTime), text);
    QCOMPARE(DateToText(unixTime), text.left(10));
    QCOMPARE(UnixToLocalDateTime(unixTime).toString("yyyy-MM-dd hh:mm:ss"), text);
    QCOMPARE(UnixToWallClock(unixTime).toString("yyyy-MM-dd hh:mm:ss"), text);
    if (previous.isEmpty())
      qunsetenv("TZ");
    else
      qputenv("TZ", previous);
  }

  // Every unit that starts with NewTransaction reopens a link that died
  // while idle, whether it is the connection's first link or a second one
  // taken while the first holds a transaction.
  void newTransactionReopensALinkThatDiedIdle_data() {
    QTest::addColumn<bool>("secondLink");
    QTest::newRow("first link") << false;
    QTest::newRow("second link") << true;
  }
  void newTransactionReopensALinkThatDiedIdle() {
    QFETCH(bool, secondLink);
    TestDatabase db;
    db.ExecApp("create table k (id int primary key)");
    std::unique_ptr<TTransaction> holder;
    if (secondLink) holder = fmDM().NewTransaction(fmDM().AppDB());
    auto earlier = fmDM().NewTransaction(fmDM().AppDB());
    const qint64 idle = connectionId(earlier.get());
    earlier->Commit();
    if (holder) QVERIFY(idle != connectionId(holder.get()));
    db.ExecApp(QStringLiteral("KILL %1").arg(idle));  // an idle time-out or a server restart

    auto unit = fmDM().NewTransaction(fmDM().AppDB());
    auto q = fmDM().NewAppQuery(unit.get());
    q->SetSQL("insert into k values (1)");
    q->ExecSQL();
    unit->Commit();
    QCOMPARE(count(db, "k"), 1);
    if (holder) holder->Rollback();
  }

  // With the server's own mode empty a too long value would be cut; the
  // program's sessions on its database, and the routines and triggers the
  // migrations create, refuse it. (The global mode is back at once: other
  // tests share the server.)
  void tooLongValuesAreRefusedWhateverTheServerMode() {
    const QString previous = serverValue("select @@global.sql_mode");
    serverValue("set global sql_mode=''");
    const auto restore =
        qScopeGuard([&previous] { serverValue("set global sql_mode='" + previous + "'"); });
    TestDatabase db;  // migrations run under the empty mode
    db.ExecApp(
        "insert into desktop_app_users (login_id, user_name) values ('cut', repeat('x', 60))");
    QCOMPARE(
        db.QueryApp("select char_length(user_name) from desktop_app_users where login_id='cut'"),
        QStringLiteral("50"));

    auto q = fmDM().NewAppQuery();
    q->SetSQL("select @@session.sql_mode as mode");
    q->Open();
    QCOMPARE(q->AsString("mode"), QStringLiteral("STRICT_TRANS_TABLES"));
    q->SetSQL("insert into desktop_app_users (login_id, user_name) values ('ours', :name)");
    q->SetText("name", QString(60, QLatin1Char('x')));
    int code = 0;
    try {
      q->ExecSQL();
    } catch (const ESqlError &e) {
      code = e.Code();
    }
    QCOMPARE(code, 1406);  // data too long
    QCOMPARE(db.QueryApp("select count(*) from desktop_app_users where login_id='ours'"),
             QStringLiteral("0"));

    QVERIFY(
        db.QueryApp(
              "select count(*) from information_schema.routines where routine_schema=database()")
            .toInt() > 0);
    QCOMPARE(db.QueryApp(
                 "select count(*) from information_schema.routines where routine_schema=database()"
                 " and find_in_set('STRICT_TRANS_TABLES', sql_mode)=0"),
             QStringLiteral("0"));
    QCOMPARE(db.QueryApp(
                 "select count(*) from information_schema.triggers where trigger_schema=database()"
                 " and find_in_set('STRICT_TRANS_TABLES', sql_mode)=0"),
             QStringLiteral("0"));
  }

  // Where the link is lost decides what may run again: a statement that
  // never reached the server is retried; once COMMIT has reached it the
  // server may have committed, so the caller hears "result unknown" and
  // the row is never written a second time.
  void lossAroundCommit_data() {
    QTest::addColumn<QByteArray>("trigger");
    QTest::addColumn<bool>("afterCommit");
    // 0x16 prepares a statement, 0x03 runs a plain one (COMMIT).
    QTest::newRow("before the statement") << QByteArray("\x16insert into k") << false;
    QTest::newRow("during COMMIT") << QByteArray(
                                          "\x03"
                                          "COMMIT")
                                   << true;
  }
  void lossAroundCommit() {
    QFETCH(QByteArray, trigger);
    QFETCH(bool, afterCommit);
    StartRunLog();
    TestDatabase db;
    db.ExecApp("create table k (id int auto_increment primary key, t varchar(10))");
    TLossyProxy proxy(
        qEnvironmentVariableIntValue("KORVANE_DB_PORT"), trigger,
        afterCommit ? TLossyProxy::Cut::AfterServerAnswered : TLossyProxy::Cut::BeforeForwarding);
    routeAppDbThrough(proxy);
    auto q = fmDM().NewAppQuery();
    q->SetSQL("insert into k (t) values (:t)");
    q->SetText("t", "once");
    bool unknown = false;
    try {
      q->ExecSQL();
    } catch (const ESqlError &e) {
      unknown = e.ResultUnknown();
      QVERIFY(!e.IsLostConnection());
    }
    QVERIFY(proxy.Triggered());
    QCOMPARE(unknown, afterCommit);
    QCOMPARE(count(db, "k"), 1);
    const bool logged = RunLogLines().join('\n').contains(QStringLiteral("提交结果未知"));
    QCOMPARE(logged, afterCommit);
    // The connection takes the next unit.
    q->SetText("t", "next");
    q->ExecSQL();
    QCOMPARE(count(db, "k"), 2);
    StopRunLog();
  }
};

QTEST_MAIN(TestQuery)
#include "tst_query.moc"
