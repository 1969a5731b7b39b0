// Terminals that start together (a shift change, power back after an
// outage): eight korvane-cli processes at once on a fresh database meet the
// same missing parameter definitions and machines. Every process loads, and
// every key has one row.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QtTest>
#include <memory>
#include <vector>

#include "production/tst_bfplanfixture.h"
#include "support/apptest.h"

namespace {

constexpr int kTerminals = 8;
constexpr int kExtraKeys = 40;  // JSON keys no db_dict row describes yet
constexpr int kErpMachines = 12;

// A client session holding write locks on tables: every terminal's first
// read of them waits, so all terminals start from the same empty state, the
// moment that makes them collide.
class TTableLock {
 public:
  TTableLock(const TestDatabase &db, const QString &tables) {
    m_client.start(QStringLiteral("mariadb"),
                   TestDatabase::ClientArgs() << QStringLiteral("--unbuffered") << db.AppName());
    m_client.write(QStringLiteral("lock tables %1;\nselect 'locked';\n").arg(tables).toUtf8());
    QDeadlineTimer deadline(30000);
    while (!m_output.contains("locked") && !deadline.hasExpired() &&
           m_client.waitForReadyRead(1000))
      m_output += m_client.readAllStandardOutput();
  }
  ~TTableLock() { Release(); }
  bool Held() const { return m_output.contains("locked"); }
  void Release() {
    if (m_client.state() == QProcess::NotRunning) return;
    m_client.write("unlock tables;\n");
    m_client.closeWriteChannel();
    m_client.waitForFinished(30000);
  }

 private:
  QProcess m_client;
  QByteArray m_output;
};

// Sessions of the test's database waiting for a table lock.
int WaitingForTables(const TestDatabase &db) {
  return db
      .QueryApp(QStringLiteral("select count(*) from information_schema.processlist where db = "
                               "'%1' and state like 'Waiting for table%'")
                    .arg(db.AppName()))
      .toInt();
}

// Keys of table that have more than one row.
QString Duplicates(const TestDatabase &db, const QString &table, const QString &key) {
  return db.QueryApp(QStringLiteral("select ifnull(group_concat(k separator ';'), '') from (select "
                                    "%2 as k from %1 group by %2 having count(*) > 1) d")
                         .arg(table, key));
}

// A card with the usual keys and kExtraKeys more; ERP machines 101 … that
// the application table lacks, 101 with a type that gives no spindle count;
// a plan of f.date in which 101 and 102 change to the card.
void FreshDay(PlanFixture &f) {
  QString json = CardJson("N20", "红", "N20", "红", "6");
  json.chop(1);
  for (int k = 0; k < kExtraKeys; ++k) json += QStringLiteral(",\"k%1\":\"%1\"").arg(k);
  f.Card(1, "C1", json + QLatin1Char('}'));
  for (int number = 101; number < 101 + kErpMachines; ++number)
    f.db.ExecErp(QStringLiteral("insert into ct_machine(id, number, type) values (%1, '%1', '%2')")
                     .arg(number)
                     .arg(number == 101 ? QString() : QStringLiteral("WF240")));
  f.Plan();
  f.Detail(101, 1, 1, 2, 7, 2, f.At(10));
  f.Detail(102, 1, 1, 2, 7, 2, f.At(11));
}

}  // namespace

class TestStartingTerminals : public QObject {
  Q_OBJECT
 private slots:
  void initTestCase() {
    UsePrivateDataFolder();
    KORVANE_REQUIRE_DATABASE();
  }

  // card: the first read of a card inserts its definitions; bf-plan: the
  // start-up load adds the ERP's machines, the plan load the definitions of
  // its cards, and the day names the machine without spindles.
  void startTogether_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("loadError");
    QTest::newRow("card") << QStringList({"card", "C1"}) << QString();
    QTest::newRow("bf-plan") << QStringList({"bf-plan", "--date", "2024-05-10"})
                             << QStringLiteral("机台BF101没有锭数（型号“”），它的备管数量按0计算");
  }
  void startTogether() {
    QFETCH(QStringList, arguments);
    QFETCH(QString, loadError);
    PlanFixture f;
    FreshDay(f);
    TTableLock lock(f.db, QStringLiteral("db_dict write, machines write"));
    QVERIFY(lock.Held());

    std::vector<std::unique_ptr<QProcess>> terminals;
    for (int k = 0; k < kTerminals; ++k) {
      terminals.push_back(std::make_unique<QProcess>());
      terminals.back()->start(QStringLiteral(KORVANE_CLI_PATH), arguments);
    }
    QDeadlineTimer deadline(180000);
    bool allWaiting = false;
    while (!allWaiting && !deadline.hasExpired()) {
      allWaiting = WaitingForTables(f.db) == kTerminals;
      if (!allWaiting) QThread::msleep(50);
    }
    lock.Release();
    QStringList failures;
    for (const auto &terminal : terminals) {
      terminal->waitForFinished(300000);
      const QByteArray out = terminal->readAllStandardOutput();
      if (terminal->exitCode() != 0) failures.append(terminal->readAllStandardError());
      const QJsonArray errors = QJsonDocument::fromJson(out).object()["load_errors"].toArray();
      if (!loadError.isEmpty() && !errors.contains(loadError))
        failures.append(QStringLiteral("load_errors without the machine: ") +
                        QString::fromUtf8(out.left(2000)));
    }
    QVERIFY(allWaiting);
    QCOMPARE(failures.join('\n'), QString());

    QCOMPARE(Duplicates(f.db, "db_dict", "field_name"), QString());
    QCOMPARE(
        f.db.QueryApp("select count(*) from db_dict where field_name like 'parameters_json.k%'"),
        QString::number(kExtraKeys));
    QCOMPARE(Duplicates(f.db, "machines", "machine_num"), QString());
    if (!loadError.isEmpty())
      QCOMPARE(f.db.QueryApp("select count(*) from machines"), QString::number(kErpMachines));
  }
};

QTEST_GUILESS_MAIN(TestStartingTerminals)
#include "tst_startingterminals.moc"
