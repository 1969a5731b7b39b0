// The schema engine on the private MariaDB: databases made at every earlier
// file (by the engine, by the mariadb client before the record existed, or
// stopped half-way through a file) upgraded to the same schema as a fresh
// one; a recorded file whose text changed; a failing file; the version a
// database reports; two upgrades at once.
#include <QtTest>
#include <atomic>
#include <thread>

#include "data/connectionsettings.h"
#include "data/dm.h"
#include "data/schemaobjects.h"
#include "data/schemaupgrade.h"
#include "data/schemaversion.h"
#include "data/sqlsplitter.h"
#include "support/apptest.h"
#include "support/schemadescription.h"
#include "support/testdatabase.h"

namespace {

TConnectionSettings AppSettings() {
  const TDeploymentSettings &settings = TDeploymentSettings::Current();
  return WithWaitBounds(settings.appDb, settings.workerWaits);
}

QList<TSchemaFile> FirstFiles(int count) { return ProgramSchemaFiles().mid(0, count); }

// A file after the program's last, with the given text.
TSchemaFile NextFile(const QString &name, const QByteArray &text) {
  const int number = ProgramSchemaVersion() + 1;
  return {number, QStringLiteral("%1_%2.sql").arg(number, 3, 10, QLatin1Char('0')).arg(name), text};
}

QList<TSchemaFile> WithNextFile(const TSchemaFile &file) {
  QList<TSchemaFile> files = ProgramSchemaFiles();
  files.append(file);
  return files;
}

// Statements as the mariadb client runs them, under a delimiter no file uses.
QString ForTheClient(const QList<TSqlStatement> &statements) {
  QString sql = QStringLiteral("DELIMITER $$\n");
  for (const TSqlStatement &statement : statements) sql += statement.text + QStringLiteral("$$\n");
  return sql + QStringLiteral("DELIMITER ;\n");
}

QList<TSqlStatement> StatementsOf(const TSchemaFile &file) {
  return TSqlSplitter(QString::fromUtf8(file.text)).Statements();
}

// Files 1 … count run by the mariadb client, as databases were made before
// the record existed.
void ApplyTheOldWay(const TestDatabase &db, int count) {
  QString sql;
  for (const TSchemaFile &file : FirstFiles(count))
    sql += QString::fromUtf8(file.text) + QStringLiteral("\nDELIMITER ;\n");
  db.ExecApp(sql);
}

struct TRun {
  QStringList done;
  int recognised = -1;  // -1: nothing recognised
  bool waited = false;
};

TRun Upgrade(const QList<TSchemaFile> &files = ProgramSchemaFiles(), TClaimOptions options = {},
             const std::function<void()> &whileWaiting = {}) {
  TRun run;
  TSchemaUpgrade upgrade(AppSettings(), files);
  run.done = upgrade.Upgrade(options, [&](const TUpgradeEvent &event) {
    if (event.kind == TUpgradeEvent::Recognised) run.recognised = event.recognisedFiles;
    if (event.kind == TUpgradeEvent::Waiting) {
      run.waited = true;
      if (whileWaiting) whileWaiting();
    }
  });
  return run;
}

int DatabaseVersion() {
  TDbConnection db(AppSettings());
  return DatabaseSchemaVersion(db);
}

const QString kLockRows = QStringLiteral("select table_name from find_or_create_lock order by 1");
const QString kOtherClaim = QStringLiteral(
    "insert into schema_upgrade_claim values (1, 'someone-else-0000000000000000000', 'PC-7', "
    "'wang', 'root@%', now(), now())");

}  // namespace

class TestSchemaUpgrade : public QObject {
  Q_OBJECT
 private slots:
  void initTestCase() {
    UsePrivateDataFolder();
    KORVANE_REQUIRE_DATABASE();
    TestDatabase fresh;
    m_reference = DescribeAppSchema(fresh);
    m_referenceLocks = fresh.QueryAppRows(kLockRows);
    QVERIFY(m_reference.size() > 100);
  }

  // made: "engine" (files 1 … k applied and recorded), "old" (files 1 … k
  // by the mariadb client, no record), "half" (files 1 … k − 1 by the
  // client and the first half of file k's statements).
  void upgradeFromEveryEarlierFile_data() {
    QTest::addColumn<QString>("made");
    QTest::addColumn<int>("k");
    const int last = ProgramSchemaVersion();
    for (int k = 1; k <= last; ++k) {
      if (k < last) QTest::addRow("recorded at %d", k) << "engine" << k;
      QTest::addRow("made before the record at %d", k) << "old" << k;
      QTest::addRow("stopped half-way through %d", k) << "half" << k;
    }
  }
  void upgradeFromEveryEarlierFile() {
    QFETCH(QString, made);
    QFETCH(int, k);
    TestDatabase db(TAppSchema::Empty);
    const TSchemaFile &fileK = ProgramSchemaFiles()[k - 1];
    if (made == QLatin1String("engine")) {
      QCOMPARE(Upgrade(FirstFiles(k)).done.size(), k);
    } else if (made == QLatin1String("old")) {
      ApplyTheOldWay(db, k);
    } else {
      ApplyTheOldWay(db, k - 1);
      const QList<TSqlStatement> statements = StatementsOf(fileK);
      db.ExecApp(ForTheClient(statements.mid(0, (statements.size() + 1) / 2)));
    }

    const TRun run = Upgrade();
    if (made == QLatin1String("engine")) {
      QCOMPARE(run.recognised, -1);
      QCOMPARE(run.done.size(), ProgramSchemaVersion() - k);
    } else if (made == QLatin1String("old")) {
      QCOMPARE(run.recognised, k);
    } else {
      // Recognised up to the last complete file; the broken one ran again
      // (as a file of its own, or because what it lacks is rows).
      QVERIFY2(run.recognised >= k - 1 && run.recognised <= k, qPrintable(QString::number(run.recognised)));
      QVERIFY(run.done.contains(fileK.name));
    }
    QCOMPARE(DescribeAppSchema(db), m_reference);
    QCOMPARE(db.QueryAppRows(kLockRows), m_referenceLocks);
    QCOMPARE(DatabaseVersion(), ProgramSchemaVersion());
    QCOMPARE(db.QueryApp("select count(*) from schema_files"), QString::number(ProgramSchemaVersion()));
    // Nothing left to do, and nothing recognised a second time.
    const TRun again = Upgrade();
    QVERIFY(again.done.isEmpty());
    QCOMPARE(again.recognised, -1);
  }

  // A pre-record database whose routine has an older body gets this
  // program's: recognised files that make routines run again.
  void recognisedRoutinesAreReplaced() {
    TestDatabase db(TAppSchema::Empty);
    ApplyTheOldWay(db, ProgramSchemaVersion());
    db.ExecApp("CREATE OR REPLACE FUNCTION fnPlanChangedAfterLastPrint(p_plan_date DATE) "
               "RETURNS INT RETURN 7");
    const TRun run = Upgrade();
    QCOMPARE(run.recognised, ProgramSchemaVersion());
    QCOMPARE(DescribeAppSchema(db), m_reference);
  }

  void versionIsTheUnbrokenRunOfRecordedFiles() {
    TestDatabase db(TAppSchema::Empty);
    QCOMPARE(DatabaseVersion(), 0);  // no schema_files
    Upgrade();
    QCOMPARE(DatabaseVersion(), ProgramSchemaVersion());
    db.ExecApp("delete from schema_files where file_no = 3");
    QCOMPARE(DatabaseVersion(), 2);
    // The missing file runs again, the recorded ones after it do not.
    QCOMPARE(Upgrade().done, QStringList{ProgramSchemaFiles()[2].name});
    QCOMPARE(DatabaseVersion(), ProgramSchemaVersion());
    const QStringList row = db.QueryAppRows(
        "select file_name, checksum, db_account, os_user, recognised from schema_files "
        "where file_no = 1");
    QCOMPARE(row.size(), 1);
    const QStringList fields = row[0].split(QLatin1Char('\t'));
    QCOMPARE(fields[0], ProgramSchemaFiles()[0].name);
    QCOMPARE(fields[1], ProgramSchemaFiles()[0].Checksum());
    QVERIFY2(fields[2].startsWith(qEnvironmentVariable("KORVANE_DB_USER") + '@'), qPrintable(fields[2]));
    QVERIFY(!fields[3].isEmpty());
    QCOMPARE(fields[4], QStringLiteral("0"));
  }

  void changedRecordedFileIsRefusedByName() {
    TestDatabase db;
    QList<TSchemaFile> files = WithNextFile(NextFile("later", "CREATE TABLE later_t (a INT);"));
    files[2].text += "\n-- edited after it was applied\n";
    try {
      Upgrade(files);
      QFAIL("no refusal");
    } catch (const ESchemaRefused &e) {
      QVERIFY2(e.Message().contains(files[2].name), qPrintable(e.Message()));
    }
    QCOMPARE(db.QueryApp("select count(*) from information_schema.TABLES where "
                         "TABLE_SCHEMA = database() and TABLE_NAME = 'later_t'"),
             QStringLiteral("0"));
    QCOMPARE(db.QueryApp("select count(*) from schema_upgrade_claim"), QStringLiteral("0"));
  }

  void failingFileStopsAndSaysWhatWasDone() {
    TestDatabase db(TAppSchema::Empty);
    Upgrade(FirstFiles(5));
    TSchemaFile broken = NextFile("broken",
                                  "CREATE TABLE IF NOT EXISTS broken_first (a INT);\n\n"
                                  "INSERT INTO no_such_table VALUES (1);\n");
    try {
      Upgrade(WithNextFile(broken));
      QFAIL("no failure");
    } catch (const ESchemaFileFailed &e) {
      QCOMPARE(e.FileName(), broken.name);
      for (const QString &part :
           {broken.name + QStringLiteral("第3行"), QStringLiteral("no_such_table"),
            ProgramSchemaFiles()[5].name + QStringLiteral("、") + ProgramSchemaFiles()[6].name,
            QStringLiteral("版本现在是%1").arg(ProgramSchemaVersion())})
        QVERIFY2(e.Message().contains(part), qPrintable(e.Message() + " lacks " + part));
    }
    QCOMPARE(DatabaseVersion(), ProgramSchemaVersion());
    QCOMPARE(db.QueryApp("select count(*) from schema_upgrade_claim"), QStringLiteral("0"));
    // Mended, the file runs again from its start.
    broken.text = "CREATE TABLE IF NOT EXISTS broken_first (a INT);\nSELECT 1;\n";
    QCOMPARE(Upgrade(WithNextFile(broken)).done, QStringList{broken.name});
  }

  void liveClaimIsWaitedForThenRefused() {
    TestDatabase db;
    db.ExecApp(kOtherClaim);
    try {
      Upgrade(ProgramSchemaFiles(), {false, 0});
      QFAIL("no refusal");
    } catch (const EClaimRefused &e) {
      QVERIFY2(e.Message().contains("PC-7") && e.Message().contains("wang"), qPrintable(e.Message()));
    }
    // Released while the second waits: it goes on.
    const TRun run = Upgrade(WithNextFile(NextFile("later", "SELECT 1;")), {false, 600},
                             [&db] { db.ExecApp("delete from schema_upgrade_claim"); });
    QVERIFY(run.waited);
    QCOMPARE(run.done.size(), 1);
  }

  void staleClaimOnlyWithForce() {
    TestDatabase db;
    db.ExecApp(kOtherClaim);
    db.ExecApp("update schema_upgrade_claim set heartbeat_at = now() - interval 10 minute");
    const QList<TSchemaFile> files = WithNextFile(NextFile("later", "SELECT 1;"));
    try {
      Upgrade(files, {false, 600});
      QFAIL("no refusal");
    } catch (const EClaimRefused &e) {
      QVERIFY2(e.Message().contains("PC-7") && e.Message().contains("--force"), qPrintable(e.Message()));
    }
    QCOMPARE(Upgrade(files, {true, 600}).done.size(), 1);
    QCOMPARE(db.QueryApp("select count(*) from schema_upgrade_claim"), QStringLiteral("0"));
  }

  // The heartbeat notices that another upgrade took the claim over and the
  // upgrade stops before its next statement.
  void claimTakenOverStopsTheUpgrade() {
    TestDatabase db;
    const TSchemaFile file = NextFile(
        "long", "UPDATE schema_upgrade_claim SET owner = 'someone-else-0000000000000000000', "
                "computer = 'PC-9';\nSELECT SLEEP(5);\nSELECT 1;\n");
    TClaimOptions options;
    options.heartbeatSeconds = 1;
    try {
      Upgrade(WithNextFile(file), options);
      QFAIL("not stopped");
    } catch (const ESchemaFileFailed &e) {
      QVERIFY2(e.Message().contains("PC-9") && e.Message().contains("接管"), qPrintable(e.Message()));
    }
    QCOMPARE(DatabaseVersion(), ProgramSchemaVersion());
    // The other upgrade's claim stays.
    QCOMPARE(db.QueryApp("select computer from schema_upgrade_claim"), QStringLiteral("PC-9"));
  }

  void twoUpgradesAtOnce() {
    TestDatabase db(TAppSchema::Empty);
    const TConnectionSettings settings = AppSettings();
    QStringList done[2];
    QString failure[2];
    auto upgrade = [&](int i) {
      try {
        done[i] = TSchemaUpgrade(settings).Upgrade({false, 600});
      } catch (const EKorvaneError &e) {
        failure[i] = e.Message();
      }
    };
    std::thread first(upgrade, 0);
    std::thread second(upgrade, 1);
    first.join();
    second.join();
    QCOMPARE(failure[0], QString());
    QCOMPARE(failure[1], QString());
    // One of them made the database, the other found nothing left to do.
    QCOMPARE(done[0].size() + done[1].size(), ProgramSchemaVersion());
    QVERIFY(done[0].isEmpty() || done[1].isEmpty());
    QCOMPARE(DescribeAppSchema(db), m_reference);
  }

 private:
  QStringList m_reference;
  QStringList m_referenceLocks;
};

QTEST_GUILESS_MAIN(TestSchemaUpgrade)
#include "tst_schemaupgrade.moc"
