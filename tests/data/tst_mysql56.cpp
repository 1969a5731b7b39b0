// The check that stands in for the factory's MySQL 5.6 server: its own
// table of statements it must let through and refuse, and the two steps
// around a test run (CTest's fixture korvane_erp_statements, tests/CMakeLists
// and cmake/Korvane.cmake): "--reset-recorded" empties the folder of recorded
// ERP statements before the first test, "--check-recorded" reads it after the
// last one and fails on a statement 5.6 cannot run, or when nothing was
// recorded (recording off, or no test reached the ERP).
#include <QDir>
#include <QFile>
#include <QSet>
#include <QTest>
#include <cstdio>

#include "data/erpstatementrecorder.h"
#include "support/mysql56check.h"

namespace {

// The flag-label guard's statement as it was prepared before, on which every
// flag assignment failed in the factory.
const QString kOldFlagGuard = QStringLiteral(
    "select `id`, `batch_num`, `parameters_json` from ct_technology where id = ? or "
    "REPLACE(REPLACE(REPLACE(JSON_VALUE(parameters_json, '$.p16'), '兰', '蓝'), '/', '+'), '无', "
    "'') IN (?, ?) or REPLACE(REPLACE(REPLACE(JSON_VALUE(parameters_json, '$.p133'), '兰', '蓝'), "
    "'/', '+'), '无', '') IN (?, ?)");

// Both fixture steps read the folder from the environment variable named by
// kErpStatementsDirVariable; an unset variable gives an empty string, which each step handles on
// its own.
QString RecordFolder() { return qEnvironmentVariable(kErpStatementsDirVariable); }

int ResetRecorded() {
  const QString folder = RecordFolder();
  // With no folder there is nothing to empty, so the reset still exits 0 and the fixture's setup
  // step does not fail when recording is off.
  if (folder.isEmpty()) return 0;
  QDir dir(folder);
  // Only files matching *.sql directly in the folder are removed; other files and subfolders stay,
  // and a failed remove is not reported.
  for (const QString &name : dir.entryList({QStringLiteral("*.sql")}, QDir::Files))
    dir.remove(name);
  return 0;
}

// Returns the process exit code: 1 when the folder is unset, when no statement was recorded, or
// when any statement is refused; 0 otherwise.
int CheckRecorded() {
  const QString folder = RecordFolder();
  // Unlike the reset, a missing folder fails here, because the check runs after tests that were
  // meant to record.
  if (folder.isEmpty()) {
    std::fprintf(stderr, "%s is not set: no ERP statement was recorded (scripts/test sets it)\n",
                 kErpStatementsDirVariable);
    return 1;
  }
  const QStringList files =
      QDir(folder).entryList({QStringLiteral("*.sql")}, QDir::Files, QDir::Name);
  QSet<QString> statements;
  for (const QString &name : files) {
    QFile file(QDir(folder).filePath(name));
    // An unreadable file is skipped; if every file is skipped, the set stays empty and the empty
    // check below still fails.
    if (!file.open(QIODevice::ReadOnly)) continue;
    for (const QByteArray &line : file.readAll().split('\n'))
      if (!line.trimmed().isEmpty()) statements.insert(QString::fromUtf8(line));
  }
  int refused = 0;
  for (const QString &statement : statements) {
    // An empty list means the statement runs on 5.6; otherwise the list names each construct it
    // lacks.
    const QStringList lacks = Mysql56Lacks(statement);
    if (lacks.isEmpty()) continue;
    ++refused;
    // Every refused statement is printed, not just the first, so one run shows all of them.
    std::printf("MySQL 5.6 lacks %s: %s\n", qPrintable(lacks.join(QStringLiteral(", "))),
                statement.toUtf8().constData());
  }
  std::printf("%lld distinct ERP statements from %lld processes, %d refused\n",
              qlonglong(statements.size()), qlonglong(files.size()), refused);
  // Checked after the summary so a run that recorded nothing still prints its zero counts before
  // failing.
  if (statements.isEmpty()) {
    std::fprintf(stderr, "no ERP statement was recorded in %s\n", qPrintable(folder));
    return 1;
  }
  return refused == 0 ? 0 : 1;
}

}  // namespace

class TestMysql56 : public QObject {
  Q_OBJECT

 private slots:
  // Rows that must yield no lacks: lookalikes inside quotes, backticks and comments, and forms 5.6
  // accepts such as WITH ROLLUP and IF NOT EXISTS in CREATE/DROP.
  void runsOn56_data() {
    QTest::addColumn<QString>("statement");
    QTest::newRow("the card page")
        << "select `id`, `batch_num`, `parameters_json` from ct_technology where batch_num > ? "
           "order by batch_num limit 100";
    QTest::newRow("cards changed since a time")
        << "select `id`, `parameters_json` from ct_technology where id = ? or updated_at >= ?";
    QTest::newRow("plan details") << "select d.*, concat('BF', m.number) as machine_num from "
                                     "ct_plan_detail d left join ct_machine m on m.id = "
                                     "d.machine_id where plan_id=? order by plan_action_time";
    QTest::newRow("a locking read") << "select 1 from t where k = ? for update";
    QTest::newRow("lookalikes in literals, names and comments")
        << "select 'a->b', \"JSON_VALUE(x)\", `over` from t -- WITH x AS (\n where c = 'it''s' "
           "/* RETURNING */ # OVER (";
    QTest::newRow("WITH ROLLUP") << "select a, count(*) from t group by a with rollup";
    QTest::newRow("CREATE TABLE IF NOT EXISTS, DROP TABLE IF EXISTS")
        << "create table if not exists t (a int); drop table if exists t";
    QTest::newRow("CREATE OR REPLACE VIEW") << "create or replace view v as select 1";
  }
  void runsOn56() {
    QFETCH(QString, statement);
    // Comparing with an empty list makes a failure print the constructs that were found.
    QCOMPARE(Mysql56Lacks(statement), QStringList());
  }

  void lacking_data() {
    QTest::addColumn<QString>("statement");
    QTest::addColumn<QString>("construct");
    QTest::newRow("the old flag guard") << kOldFlagGuard << "JSON function";
    QTest::newRow("->>") << "select parameters_json->>'$.p16' from ct_technology"
                         << "JSON operator -> or ->>";
    QTest::newRow("CTE") << "WITH c AS (select id from t) select * from c"
                         << "common table expression (WITH … AS)";
    QTest::newRow("recursive CTE with columns")
        << "with recursive n (i) as (select 1 union all select i + 1 from n) select i from n"
        << "common table expression (WITH … AS)";
    QTest::newRow("window function") << "select id, sum(x) over (partition by y) from t"
                                     << "window function (OVER, WINDOW)";
    QTest::newRow("ROW_NUMBER()") << "select row_number() from t" << "function newer than 5.6";
    QTest::newRow("RETURNING") << "delete from t where id = ? returning id" << "RETURNING";
    QTest::newRow("sequence") << "select nextval(s)" << "sequence";
    QTest::newRow("IF NOT EXISTS in ALTER TABLE")
        << "alter table t add column if not exists c int"
        << "IF NOT EXISTS outside CREATE TABLE/DATABASE";
    QTest::newRow("SKIP LOCKED") << "select * from t for update skip locked"
                                 << "SKIP LOCKED, NOWAIT, WAIT n or FOR SHARE";
    QTest::newRow("SET STATEMENT")
        << "set statement max_statement_time=5 for select 1"
        << "statement time limit (SET STATEMENT, MAX_STATEMENT_TIME, MAX_EXECUTION_TIME)";
    // Text inside a versioned comment is checked as code, unlike ordinary comments in the
    // lookalike row above.
    QTest::newRow("in a versioned comment")
        << "select /*!80000 json_extract(j, '$.a') */ 1 from t" << "JSON function";
  }
  void lacking() {
    QFETCH(QString, statement);
    QFETCH(QString, construct);
    // Contains rather than equality, since a statement may lack several constructs; a failure
    // lists them all.
    QVERIFY2(Mysql56Lacks(statement).contains(construct),
             qPrintable(Mysql56Lacks(statement).join(QStringLiteral("; "))));
  }
};

int main(int argc, char *argv[]) {
  // Only a single argument that is exactly one of the two flags runs a fixture step; any other
  // argument list goes to QTest, so its own options still work.
  if (argc == 2 && qstrcmp(argv[1], "--reset-recorded") == 0) return ResetRecorded();
  if (argc == 2 && qstrcmp(argv[1], "--check-recorded") == 0) return CheckRecorded();
  TestMysql56 test;
  return QTest::qExec(&test, argc, argv);
}

#include "tst_mysql56.moc"
