// soak-check after a clean run of two soak terminals on the demo databases,
// the substitute ERP web service and the private CUPS queue: every invariant
// holds. Then, per invariant, the run's record doctored the way a fault
// would leave it (a database row changed, a journal line added, a job in
// the queue): the checker reports that invariant, and only that one.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

#include "support/childprocess.h"
#include "support/erpserviceprocess.h"
#include "support/testdatabase.h"

namespace {

// kFirstDate is six days before the demo date. With --dates 14, the terminals' range runs from
// there to seven days after the demo date.
const QDate kDemoDate(2030, 3, 10);
const QDate kFirstDate = kDemoDate.addDays(-6);
// Operations per terminal. CopyQueue looks for job names <terminal>-1 through <terminal>-14 in the
// journals.
constexpr int kOperations = 14;
constexpr int kWaitMs = 300000;  // a hung process, not a timing check
// The names the checker prints before ': FAILED'. Their count (seven) also sets the expected
// passed total and the minimum output length.
const QStringList kInvariants = {"print-numbers", "mirror-versions", "attendance-records",
                                 "done-work", "terminals", "applied-changes",
                                 "flag-conflicts"};
const QStringList kTerminals = {"check-a", "check-b"};
// The exit-code file for a run in which both terminals ended with 0.
const QString kCleanExits = QStringLiteral("check-a 0\ncheck-b 0");

QString Env(const char *name) { return qEnvironmentVariable(name); }

// Runs the two terminals to their ends; false when one failed.
bool RunTerminals(const QTemporaryDir &dir) {
  // Both terminals are started before either is waited for, so they run at the same time against
  // the same databases.
  QProcess processes[2];
  for (int i = 0; i < 2; ++i) {
    QDir(dir.path()).mkdir(kTerminals[i]);
    // stderr is forwarded to the test's stderr, while stdout is left unread.
    processes[i].setProcessChannelMode(QProcess::ForwardedErrorChannel);
    EndWithThisProcess(processes[i]);
    // Seeds 11 and 12 give the terminals different sequences. Each terminal has its own home
    // directory and a journal named after it.
    processes[i].start(
        QStringLiteral(SOAK_TERMINAL_PATH),
        {"--seed", QString::number(11 + i), "--operations", QString::number(kOperations),
         "--think-ms", "0,50", "--journal", dir.filePath(kTerminals[i] + ".jsonl"), "--name",
         kTerminals[i], "--home", dir.filePath(kTerminals[i]), "--first-date",
         kFirstDate.toString(Qt::ISODate), "--dates", "14"});
  }
  bool ok = true;
  // ok is the last operand, so every process is still waited for after one has failed.
  for (QProcess &process : processes)
    ok = process.waitForFinished(kWaitMs) && process.exitStatus() == QProcess::NormalExit &&
         process.exitCode() == 0 && ok;
  return ok;
}

// The scheduler writes a job's control file after it answered: copies the
// control files once every job named in the journals is among them.
bool CopyQueue(const QTemporaryDir &dir, const QString &copy) {
  // The control files are read from the spool folder of the private scheduler directory, as files
  // starting with 'c'.
  QDir spool(Env("KORVANE_CUPS_DIR") + "/spool");
  QByteArray journals;
  for (const QString &terminal : kTerminals) {
    QFile file(dir.filePath(terminal + ".jsonl"));
    if (file.open(QIODevice::ReadOnly)) journals += file.readAll();
  }
  // The copy is rebuilt from empty, so no control file from an earlier call can linger.
  QDir(copy).removeRecursively();
  QDir().mkpath(copy);
  // Up to 100 attempts, 100 ms apart, before giving up with false.
  for (int attempt = 0; attempt < 100; ++attempt) {
    QByteArray queued;
    for (const QString &name : spool.entryList({"c*"}, QDir::Files)) {
      QFile file(spool.filePath(name));
      if (file.open(QIODevice::ReadOnly)) queued += file.readAll();
    }
    bool all = true;
    for (int n = 1; n <= kOperations; ++n)
      for (const QString &terminal : kTerminals) {
        // A job counts as reported when its quoted name, such as "check-a-3", appears in a
        // journal. It must then appear unquoted, as check-a-3, in some control file.
        const QByteArray job = QStringLiteral("\"%1-%2\"").arg(terminal).arg(n).toUtf8();
        if (journals.contains(job) && !queued.contains(job.mid(1, job.size() - 2))) all = false;
      }
    if (all) {
      // Copying happens only once every reported job is present, so the checker later reads a
      // fixed snapshot while the live spool may keep changing.
      for (const QString &name : spool.entryList({"c*"}, QDir::Files))
        QFile::copy(spool.filePath(name), copy + "/" + name);
      return true;
    }
    QTest::qWait(100);
  }
  return false;
}

// A control file holding one job name, IPP-encoded as the scheduler does.
void AddQueuedJob(const QString &spool, const QString &job) {
  // After the attribute name, the value's length follows as two bytes, high byte first, then the
  // name itself. check-a-99 is 10 bytes, written 0x00 0x0A.
  QByteArray data = QByteArray::fromHex("42") + QByteArray::fromHex("0008") + "job-name";
  const QByteArray name = job.toUtf8();
  data += char(name.size() >> 8);
  data += char(name.size() & 0xff);
  data += name;
  // Always named c99999, so the test can remove exactly this file after each row.
  QFile file(spool + "/c99999");
  // In a void helper, QVERIFY returns from the helper only; the calling test keeps running.
  QVERIFY(file.open(QIODevice::WriteOnly));
  file.write(data);
}

// The card (alias a) is running, not layered, has an S yarn, and its nylon
// batch and tube spec are texts.
QString RunningOrdinary(const QString &a) {
  // JSON_VALUE compares p294 as text, while the JSON_TYPE checks require p294, p15 and p32 to be
  // strings rather than numbers. A missing p302 or p_outdated counts as '0'.
  return QStringLiteral(
             "JSON_VALUE(%1.parameters_json, '$.p294') = '1' AND "
             "IFNULL(JSON_VALUE(%1.parameters_json, '$.p302'), '0') <> '1' AND "
             "IFNULL(JSON_VALUE(%1.parameters_json, '$.p_outdated'), '0') <> '1' AND "
             "JSON_TYPE(JSON_EXTRACT(%1.parameters_json, '$.p294')) = 'STRING' AND "
             "JSON_TYPE(JSON_EXTRACT(%1.parameters_json, '$.p15')) = 'STRING' AND "
             "JSON_TYPE(JSON_EXTRACT(%1.parameters_json, '$.p32')) = 'STRING'")
      .arg(a);
}

// Operation-log rows of flag changes ("terminal|yarn|old|new") and stop
// marks ("terminal|batch|是/否 before|after" with the property 停产标识).
QString LogRows(const QStringList &rows) {
  QStringList values;
  for (const QString &row : rows) {
    // The fields are terminal, object name, old value and new value. An old value of 是 or 否 makes
    // the row a stop mark; any other value makes it a flag change.
    const QStringList f = row.split('|');
    const bool stop = f[2] == "是" || f[2] == "否";
    // Each inserted row is tagged with op_desc 'doctored', so kUndoLogRows deletes exactly these
    // rows.
    values.append(QStringLiteral("(NOW(), 'soak', '%1', 0, '修改', '工艺单', '%2', '%3', '%4', "
                                 "'%5', 'doctored')")
                      .arg(f[0], f[1], stop ? "停产标识" : "锦纶铝管标识", f[2], f[3]));
  }
  return "INSERT INTO op_log (op_time, operator, client, op_group_id, op_type, obj_class, "
         "obj_name, obj_property, old_value, new_value, op_desc) VALUES " +
         values.join(", ");
}
const QString kUndoLogRows = QStringLiteral("DELETE FROM op_log WHERE op_desc='doctored'");

struct TCheckOutput {
  // Stays -1 when the checker hung or did not exit normally.
  int exitCode = -1;
  QStringList lines;
};

// A file holding text, for the checker's fault log and exit codes.
QString WriteFile(const QTemporaryDir &dir, const QString &name, const QString &text) {
  QFile file(dir.filePath(name));
  // When the file cannot be opened, the empty path returned is passed on to the checker unchanged.
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return {};
  file.write(text.toUtf8() + '\n');
  return file.fileName();
}

TCheckOutput RunCheck(const QStringList &journals, const QString &spool, const QString &faults,
                      const QString &exits) {
  QProcess check;
  check.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  EndWithThisProcess(check);
  // All journal paths follow a single --journals, and the snapshot spool, fault log and exit file
  // are passed as paths.
  check.start(QStringLiteral(SOAK_CHECK_PATH),
              QStringList{"--journals"} + journals +
                  QStringList{"--cups-spool", spool, "--faults", faults, "--exits", exits});
  TCheckOutput output;
  if (!check.waitForFinished(kWaitMs)) return output;
  output.exitCode = check.exitStatus() == QProcess::NormalExit ? check.exitCode() : -1;
  // Only stdout is split into lines, and empty lines are dropped; stderr was forwarded.
  output.lines =
      QString::fromLocal8Bit(check.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
  return output;
}

// The invariants the output reports failed.
QStringList Failed(const TCheckOutput &output) {
  QStringList failed;
  for (const QString &line : output.lines)
    for (const QString &name : kInvariants)
      if (line.startsWith(name + ": FAILED")) failed.append(name);
  return failed;
}

}  // namespace

class TestSoakCheck : public QObject {
  Q_OBJECT
 private slots:
  // Runs once. It loads the demo data, starts the ERP service, runs both terminals and snapshots
  // the queue, and every data row then doctors and checks this one run.
  void initTestCase() {
    KORVANE_REQUIRE_DATABASE();
    QVERIFY2(!Env("KORVANE_CUPS_DIR").isEmpty() && !Env("KORVANE_TEST_PRINTER").isEmpty(),
             "the private CUPS queue is missing");
    QVERIFY(m_dir.isValid());
    m_db = std::make_unique<TestDatabase>();
    m_db->LoadDemo(120, kDemoDate);
    // Held for the whole test case, so the service stays up while the terminals work.
    m_service = std::make_unique<TErpService>(QStringLiteral(ERP_SERVICE_PATH), QStringList{});
    QVERIFY(m_service->Port() != 0);
    QVERIFY(RunTerminals(m_dir));
    QVERIFY(CopyQueue(m_dir, m_dir.filePath("spool")));
    // The doctored cases need a printed date.
    m_printDate = m_db->QueryApp(
        "SELECT plan_date FROM bf_plan_from_erp WHERE has_printed > 0 ORDER BY plan_date LIMIT 1");
    QVERIFY2(!m_printDate.isEmpty(), "the run printed nothing");
    // The highest print count on that date, used as %K in the doctored rows.
    m_printCount = m_db->QueryApp(
        QStringLiteral("SELECT MAX(has_printed) FROM bf_plan_from_erp WHERE plan_date='%1'")
            .arg(m_printDate));
    // The version of that print; its rows keep the count before it.
    m_printVersion = m_db->QueryApp(QStringLiteral("SELECT plan_num FROM printed_lt_plan WHERE "
                                                   "plan_date='%1' AND print_num=%2-1 LIMIT 1")
                                        .arg(m_printDate, m_printCount));
    QVERIFY(!m_printVersion.isEmpty());
    // Two S yarns of running ordinary cards on one tube spec with different
    // nylon, for the flag cases.
    const QStringList batches =
        m_db->QueryErp(
                "SELECT CONCAT(a.batch_num, '|', b.batch_num) FROM ct_technology a "
                "JOIN ct_technology b ON a.id < b.id AND "
                "JSON_VALUE(a.parameters_json, '$.p32') = "
                "JSON_VALUE(b.parameters_json, '$.p32') AND "
                "JSON_VALUE(a.parameters_json, '$.p15') <> "
                "JSON_VALUE(b.parameters_json, '$.p15') WHERE " +
                RunningOrdinary("a") + " AND " + RunningOrdinary("b") + " LIMIT 1")
            .split('|');
    // Fails when the run left no such pair of cards.
    QCOMPARE(batches.size(), 2);
    // %X and %Y are the two batches with *S捻 appended, and %B is the second batch alone.
    m_yarns = {batches[0] + "*S捻", batches[1] + "*S捻", batches[1]};
  }

  void reportsTheDoctoredInvariant_data() {
    // Application SQL ("erp:" before it: ERP SQL); %D a printed date, %K its
    // count, %V its version; %X, %Y, %B below.
    QTest::addColumn<QString>("doctor");
    QTest::addColumn<QString>("undo");
    QTest::addColumn<QString>("journal");  // lines of a further journal
    QTest::addColumn<QString>("queued");   // a further job in the queue
    QTest::addColumn<QString>("fault");    // a line of the fault log
    QTest::addColumn<QString>("exits");    // the terminals' exit codes
    // The invariant reported (none for the clean run), then "|" and texts the
    // report must hold, each after a "|".
    QTest::addColumn<QString>("failing");

    // Only the exit codes are supplied; all seven invariants must pass and the exit code must be
    // 0.
    QTest::newRow("clean run") << ""
                               << ""
                               << ""
                               << ""
                               << ""
                               << kCleanExits
                               << "";
    // Raising the top print number by one leaves a gap below it; the undo lowers the same rows
    // again.
    QTest::newRow("gap in the print numbers")
        << "UPDATE bf_plan_from_erp SET has_printed=%K+1 WHERE plan_date='%D' AND has_printed=%K"
        << "UPDATE bf_plan_from_erp SET has_printed=%K WHERE plan_date='%D' AND has_printed=%K+1"
        << ""
        << ""
        << ""
        << kCleanExits
        << "print-numbers";
    // A third terminal's journal line reports a print number the run already used for that date
    // and version.
    QTest::newRow("print number reported twice")
        << ""
        << ""
        << R"({"kind":"print-plan","outcome":"done","message":"","terminal":"check-x","date":"%D","version":%V,"print_num":%K})"
        << ""
        << ""
        << kCleanExits
        << "print-numbers";
    // Adding 7 to the first row's print number splits that date's stored rows between two prints.
    QTest::newRow("stored rows of two prints")
        << "UPDATE printed_lt_plan SET print_num=print_num+7 WHERE plan_date='%D' AND row_ord=1"
        << "UPDATE printed_lt_plan SET print_num=print_num-7 WHERE plan_date='%D' AND row_ord=1"
        << ""
        << ""
        << ""
        << kCleanExits
        << "print-numbers";
    // A control file for a job that no journal names.
    QTest::newRow("job in the queue nobody reported") << ""
                                                      << ""
                                                      << ""
                                                      << "check-a-99"
                                                      << ""
                                                      << kCleanExits
                                                      << "print-numbers";
    // The copied row is given machine_plan_num_start 0, which the undo uses to find and delete it.
    QTest::newRow("machine twice in a version")
        << "INSERT INTO bf_plan_from_erp (plan_date, machine_num, machine_plan_num_start, "
           "machine_plan_num, plan_num) SELECT plan_date, machine_num, 0, machine_plan_num, "
           "plan_num FROM bf_plan_from_erp WHERE plan_date='%D' ORDER BY machine_num LIMIT 1"
        << "DELETE FROM bf_plan_from_erp WHERE machine_plan_num_start=0"
        << ""
        << ""
        << ""
        << kCleanExits
        << "mirror-versions";
    // Moving every row of the date to the next plan number leaves the version the run printed
    // without rows.
    QTest::newRow("version without rows")
        << "UPDATE bf_plan_from_erp SET plan_num=plan_num+1 WHERE plan_date='%D'"
        << "UPDATE bf_plan_from_erp SET plan_num=plan_num-1 WHERE plan_date='%D'"
        << ""
        << ""
        << ""
        << kCleanExits
        << "mirror-versions";
    QTest::newRow("second attendance record")
        << "INSERT INTO attendance_master (att_date, dept, att_shift, work_group, plan_nop) "
           "SELECT att_date, dept, att_shift, work_group, plan_nop FROM attendance_master "
           "ORDER BY att_id LIMIT 1"
        << "DELETE FROM attendance_master ORDER BY att_id DESC LIMIT 1"
        << ""
        << ""
        << ""
        << kCleanExits
        << "attendance-records";
    QTest::newRow("done print never recorded")
        << ""
        << ""
        << R"({"kind":"print-plan","outcome":"done","message":"","terminal":"check-x","date":"%D","version":99,"print_num":200})"
        << ""
        << ""
        << kCleanExits
        << "done-work";
    // A failed outcome that carries an empty message.
    QTest::newRow("failed silently")
        << ""
        << ""
        << R"({"kind":"stats","outcome":"failed","message":"","terminal":"check-x"})"
        << ""
        << ""
        << kCleanExits
        << "done-work";
    // Only check-a reports a non-zero exit code.
    QTest::newRow("terminal crashed") << ""
                                      << ""
                                      << ""
                                      << ""
                                      << ""
                                      << "check-a 134\ncheck-b 0"
                                      << "terminals";
    // The failure comes long after the only fault ended, so the fault cannot account for it.
    QTest::newRow("failure after the last fault")
        << ""
        << ""
        << R"({"kind":"stats","outcome":"failed","message":"数据库连接断开","terminal":"check-a","start":"2031-01-01T00:00:00.000Z","end":"2031-01-01T00:00:01.000Z"})"
        << ""
        << R"({"kind":"app-db-kill","start":"2001-01-01T00:00:00.000Z","end":"2001-01-01T00:00:05.000Z","detail":""})"
        << kCleanExits
        << "terminals";
    // An operation that lasted ten minutes. The texts after '|' require the report to name the
    // bound and to list the failure with its message cut short after the colon.
    QTest::newRow("operation past its bound")
        << ""
        << ""
        << R"({"kind":"stats","outcome":"failed","message":"应用数据库连接中断或没有响应，操作没有完成：Lost connection to server during query","terminal":"check-a","start":"2031-01-01T00:00:00.000Z","end":"2031-01-01T00:10:00.000Z"})"
        << ""
        << ""
        << kCleanExits
        << "terminals|over its bound|stats not done 1×: 应用数据库连接中断或没有响应，操作没有完成：…";
    // check-a fails after a freeze, then works; check-b works throughout.
    QTest::newRow("failure after a freeze")
        << ""
        << ""
        << R"({"kind":"stats","outcome":"failed","message":"无法连接ERP数据库，操作没有完成：x","terminal":"check-a","start":"2031-01-01T00:00:40.000Z","end":"2031-01-01T00:00:41.000Z"}
{"kind":"stats","outcome":"done","message":"","terminal":"check-b","start":"2031-01-01T00:00:40.000Z","end":"2031-01-01T00:00:41.000Z"}
{"kind":"stats","outcome":"done","message":"","terminal":"check-a","start":"2031-01-01T00:02:00.000Z","end":"2031-01-01T00:02:01.000Z"}
{"kind":"stats","outcome":"done","message":"","terminal":"check-b","start":"2031-01-01T00:02:00.000Z","end":"2031-01-01T00:02:01.000Z"})"
        << ""
        << R"({"kind":"erp-db-freeze","start":"2031-01-01T00:00:00.000Z","end":"2031-01-01T00:00:30.000Z","detail":""}
{"kind":"app-conn-kill","start":"2031-01-01T00:01:00.000Z","end":"2031-01-01T00:01:00.000Z","detail":""})"
        << kCleanExits
        << "terminals|failed after the erp-db-freeze";
    // A done print whose job name is missing from the queue snapshot.
    QTest::newRow("done print not in the queue")
        << ""
        << ""
        << R"({"kind":"print-plan","outcome":"done","message":"","terminal":"check-a","date":"%D","version":%V,"print_num":%K,"job_name":"check-a-98"})"
        << ""
        << ""
        << kCleanExits
        << "print-numbers";
    // The job reached the queue even though its terminal reported a failure.
    QTest::newRow("queued job whose user heard only an error")
        << ""
        << ""
        << R"({"kind":"print-plan","outcome":"failed","message":"打印任务被打印机拒绝","terminal":"check-a","job_name":"check-a-97"})"
        << "check-a-97"
        << ""
        << kCleanExits
        << "print-numbers";
    // The date's head count no longer matches the one its last print used.
    QTest::newRow("head count not the last print's")
        << "UPDATE attendance_master SET plan_nop=plan_nop+100 WHERE att_date='%D'"
        << "UPDATE attendance_master SET plan_nop=plan_nop-100 WHERE att_date='%D'"
        << ""
        << ""
        << ""
        << kCleanExits
        << "attendance-records";
    // %X and %Y: two S yarns of running cards on one tube spec with
    // different nylon; %B: the batch of %Y's card.
    QTest::newRow("one label, two nylons, two terminals")
        << LogRows({"check-a|%X|无|测试褐", "check-b|%Y|无|测试褐"}) << kUndoLogRows << ""
        << ""
        << ""
        << kCleanExits
        << "flag-conflicts";
    // The label is released before the other terminal takes it, so no invariant may fail.
    QTest::newRow("the label freed before the other terminal took it")
        << LogRows({"check-a|%X|无|测试褐", "check-a|%X|测试褐|无", "check-b|%Y|无|测试褐"})
        << kUndoLogRows << ""
        << ""
        << ""
        << kCleanExits
        << "";
    // The ordering in these rows must be accepted, with no invariant failing.
    QTest::newRow("a card resumed while its label was taken")
        << LogRows({"check-b|%B|否|是", "check-b|%Y|无|测试褐", "check-a|%X|无|测试褐",
                    "check-b|%B|是|否"})
        << kUndoLogRows << ""
        << ""
        << ""
        << kCleanExits
        << "";
    // A done flag change with no matching op_log row.
    QTest::newRow("done flag without its log")
        << ""
        << ""
        << R"({"kind":"flag","outcome":"done","message":"","terminal":"check-a","start":"2001-01-01T00:00:00.000Z","end":"2001-01-01T00:00:01.000Z","card_id":1})"
        << ""
        << ""
        << kCleanExits
        << "done-work";
    // A change recorded in ct_param_change with no op_log row. 赤 lets the undo's LIKE find it.
    const QString soakChange =
        "erp:INSERT INTO ct_param_change (tech_id, p_name, params, update_at) "
        "VALUES (1, 'LT.soak(check-a)', '{\"p16\":\"赤\"}', 0)";
    const QString undoSoakChange = "erp:DELETE FROM ct_param_change WHERE params LIKE '%赤%'";
    QTest::newRow("applied change without its log row") << soakChange << undoSoakChange << ""
                                                        << ""
                                                        << ""
                                                        << kCleanExits
                                                        << "applied-changes";
    // The same unlogged change is accepted once the user was told its result is unknown.
    QTest::newRow("applied change the user was told is not logged")
        << soakChange << undoSoakChange
        << R"({"kind":"flag","outcome":"failed","message":"更新工艺单的结果不明：\r\nERP服务没有回答","terminal":"check-a"})"
        << ""
        << ""
        << kCleanExits
        << "";
    // An op_log row for a flag change with no recorded change behind it.
    QTest::newRow("log row without an applied change")
        << "INSERT INTO op_log (op_time, operator, client, op_group_id, op_type, obj_class, "
           "obj_name, obj_property, old_value, new_value, op_desc) VALUES ('2001-01-01', "
           "'soak(check-a)', 'check-a', 1, '修改', '工艺单', 'B1*S捻', '锦纶铝管标识', '无', "
           "'赤', '')"
        << "DELETE FROM op_log WHERE new_value = '赤'"
        << ""
        << ""
        << ""
        << kCleanExits
        << "applied-changes";
    // The third row of check-a moves into the group of the second (another
    // press); its own group is kept in op_desc for the undoing.
    QTest::newRow("two presses in one group")
        << "SELECT op_group_id INTO @into FROM op_log WHERE client = 'check-a' ORDER BY op_id "
           "LIMIT 1, 1; "
           "SELECT op_id INTO @moved FROM op_log WHERE client = 'check-a' ORDER BY op_id "
           "LIMIT 2, 1; "
           "UPDATE op_log SET op_desc = CONCAT(op_group_id, '|', op_desc), op_group_id = @into "
           "WHERE op_id = @moved"
        << "UPDATE op_log SET op_group_id = SUBSTRING_INDEX(op_desc, '|', 1), "
           "op_desc = SUBSTRING_INDEX(op_desc, '|', -1) WHERE op_desc LIKE '%|%'"
        << ""
        << ""
        << ""
        << kCleanExits
        << "applied-changes";
    // Last: the check mirrors the date again, which cannot be undone here.
    QTest::newRow("current version behind the ERP plan")
        << "erp:UPDATE ct_plan_detail d JOIN ct_plan p ON p.id=d.plan_id SET "
           "d.plan_action_time=d.plan_action_time+600 WHERE p.date_time='%D' AND "
           "d.plan_action_time>0"
        << ""
        << ""
        << ""
        << ""
        << kCleanExits
        << "mirror-versions";
  }

  // Each row doctors the shared run, runs the checker and undoes its changes before any assertion.
  // A failing row therefore leaves the data as the next row expects it.
  void reportsTheDoctoredInvariant() {
    QFETCH(QString, doctor);
    QFETCH(QString, undo);
    QFETCH(QString, journal);
    QFETCH(QString, queued);
    QFETCH(QString, fault);
    QFETCH(QString, exits);
    QFETCH(QString, failing);
    // Fills the placeholders with the values found in initTestCase, and is applied the same way to
    // the journal, doctor and undo texts.
    auto fill = [this](QString text) {
      return text.replace("%D", m_printDate)
          .replace("%K", m_printCount)
          .replace("%V", m_printVersion)
          .replace("%X", m_yarns[0])
          .replace("%Y", m_yarns[1])
          .replace("%B", m_yarns[2]);
    };
    QStringList journals;
    for (const QString &terminal : kTerminals) journals.append(m_dir.filePath(terminal + ".jsonl"));
    // Extra journal lines go into a third file beside the terminals' journals, rewritten for each
    // row.
    if (!journal.isEmpty()) {
      QFile extra(m_dir.filePath("doctored.jsonl"));
      QVERIFY(extra.open(QIODevice::WriteOnly | QIODevice::Truncate));
      extra.write(fill(journal).toUtf8() + '\n');
      journals.append(extra.fileName());
    }
    const QString spool = m_dir.filePath("spool");
    // Added to the snapshot copy, not the live spool.
    if (!queued.isEmpty()) AddQueuedJob(spool, queued);
    Exec(fill(doctor));
    const TCheckOutput output =
        RunCheck(journals, spool, WriteFile(m_dir, "faults.jsonl", fault),
                 WriteFile(m_dir, "exits.txt", exits));
    Exec(fill(undo));
    // Removed whether or not this row added a job, so no row leaves one behind.
    QFile::remove(spool + "/c99999");

    const QString text = output.lines.join('\n');
    // There must be more lines than invariants: one per invariant plus at least the summary line.
    QVERIFY2(output.lines.size() > kInvariants.size(), qPrintable(text));
    // The first part names the failing invariant, and the rest are texts the output must contain.
    // 'terminals|over its bound' expects terminals to fail and that phrase to appear.
    QStringList told = failing.split('|');
    failing = told.takeFirst();
    for (const QString &expectedText : told) QVERIFY2(text.contains(expectedText), qPrintable(text));
    const QStringList expected = failing.isEmpty() ? QStringList() : QStringList{failing};
    // Exactly the named invariant must fail, or none when the name is empty.
    QVERIFY2(Failed(output) == expected, qPrintable(text));
    QVERIFY2(output.exitCode == (failing.isEmpty() ? 0 : 1), qPrintable(text));
    const qsizetype failed = failing.isEmpty() ? 0 : 1;
    // With one failure, the last line must read '6 passed, 1 failed'.
    QCOMPARE(output.lines.last(),
             QStringLiteral("%1 passed, %2 failed").arg(kInvariants.size() - failed).arg(failed));
  }

  void wrongCommandLine() {
    QProcess check;
    // Given only --cups-spool, the checker must exit with code 2.
    check.start(QStringLiteral(SOAK_CHECK_PATH), {"--cups-spool", "/tmp"});
    QVERIFY(check.waitForFinished(kWaitMs));
    QCOMPARE(check.exitCode(), 2);
  }

 private:
  // Doctoring SQL on the database it names.
  void Exec(const QString &sql) const {
    // An erp: prefix sends the rest to the ERP database, and an empty text runs nothing.
    if (sql.startsWith("erp:"))
      m_db->ExecErp(sql.mid(4));
    else if (!sql.isEmpty())
      m_db->ExecApp(sql);
  }

  QTemporaryDir m_dir;
  std::unique_ptr<TestDatabase> m_db;
  std::unique_ptr<TErpService> m_service;
  // Kept as text, ready to be substituted into the SQL and journal lines.
  QString m_printDate;
  QString m_printCount;
  QString m_printVersion;
  QStringList m_yarns;  // %X, %Y, %B
};

QTEST_MAIN(TestSoakCheck)
#include "tst_soakcheck.moc"
