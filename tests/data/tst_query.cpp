// The query class against the private MariaDB: parameters, types, result
// sets, transactions and the lost-connection rule.
#include "data/dm.h"
#include "core/identity.h"
#include "data/sqlparams.h"
#include "support/testdatabase.h"

#include <QtTest>
#include <atomic>
#include <memory>
#include <thread>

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
      q->SetSQL(QStringLiteral("select id from information_schema.processlist where info like :m and db = :db and id <> connection_id()"));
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

qint64 count(const TestDatabase &db, const QString &table) { return db.QueryApp("select count(*) from " + table).toLongLong(); }

}  // namespace

class TestQuery : public QObject {
  Q_OBJECT
 private slots:
  void initTestCase() {
    QStandardPaths::setTestModeEnabled(true);
    InitIdentity();
    if (!TestDatabase::Available()) QSKIP("no private MariaDB");
  }

  void parsesNamedParameters_data() {
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("names");
    QTest::newRow("plain") << "select * from t where a=:a and b = :b_2" << "select * from t where a=? and b = ?" << QStringList{"a", "b_2"};
    QTest::newRow("repeated") << "select :x, :x" << "select ?, ?" << QStringList{"x", "x"};
    QTest::newRow("quoted literal") << "select ':no', \"x:no\", `c:no` from t where a=:yes" << "select ':no', \"x:no\", `c:no` from t where a=?" << QStringList{"yes"};
    QTest::newRow("escaped quote") << "select 'it\\'s :no', 'a''b:no', :p" << "select 'it\\'s :no', 'a''b:no', ?" << QStringList{"p"};
    QTest::newRow("comments") << "select 1 -- :no\n, /* :no */ :p # :no" << "select 1 -- :no\n, /* :no */ ? # :no" << QStringList{"p"};
    QTest::newRow("assignment and cast") << "set @a:=1; select a::int, :p" << "set @a:=1; select a::int, ?" << QStringList{"p"};
    QTest::newRow("time literal") << "select '12:30:00'" << "select '12:30:00'" << QStringList{};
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
    db.ExecApp("create table v (id bigint primary key, t varchar(100), d date, dt datetime, b blob, r double, n int null, j longtext)");
    const QString longText = QString(70000, QChar(0x9526));  // 锦 × 70000: longer than any first buffer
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
    db.ExecApp("DELIMITER $$\ncreate procedure two(in n int) begin select n as a; select n + 1 as b union select n + 2; end$$\nDELIMITER ;");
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
    const QString a = TTransaction::MakeName("qtx_work");
    QVERIFY(QRegularExpression("^qtx_work_trans\\d+_\\d{3}$").match(a).hasMatch());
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
    QCOMPARE(count(db, "k"), 0);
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
    if (!ok) QVERIFY2(code == 2013 || code == 2006 || code == 1927, qPrintable(QString::number(code)));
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

  void erpTimesUseTheShiftedConversion() {
    const QDateTime local(QDate(2026, 12, 16), QTime(8, 0));
    const qint64 u = LocalDateTimeToUnix(local);
    QCOMPARE(UnixToLocalDateTime(u), local);
    QCOMPARE(DateTimeToText(u), QStringLiteral("2026-12-16 08:00:00"));
    QCOMPARE(DateToText(u), QStringLiteral("2026-12-16"));
    QCOMPARE(UnixToLocalDateTime(u + 1), local.addSecs(1));
  }
};

QTEST_MAIN(TestQuery)
#include "tst_query.moc"
