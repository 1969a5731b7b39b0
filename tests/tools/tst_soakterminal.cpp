// Soak terminals on the demo databases, the substitute ERP web service and
// the private CUPS queue. Two at once: both finish their bounded runs, every
// journal line is whole, the mix covers every kind of work with something
// done, every print the journals call done is a job in the queue and every
// change they call done is in the operation log. One without a service or a
// queue that takes jobs: the failures are journal lines with the user's
// message, nothing is recorded, and the run goes on to its end.
#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>
#include <vector>

#include "support/childprocess.h"
#include "support/erpserviceprocess.h"
#include "support/printqueue.h"
#include "support/testdatabase.h"

namespace {

const QDate kDemoDate(2030, 3, 10);
const QDate kFirstDate = kDemoDate.addDays(-6);  // 14 dates, all inside the demo's plans
constexpr int kOperations = 14;
const QStringList kKinds = {"load-plan",   "print-plan", "flag",
                            "stop-resume", "stats",      "reload-cards"};
const QStringList kFields = {"kind", "start", "end", "outcome", "message", "terminal"};
constexpr int kWaitMs = 300000;  // a hung terminal, not a timing check

QString Env(const char *name) { return qEnvironmentVariable(name); }

struct TTerminal {
  QString name;
  QString journal;
  QProcess process;
};

void Start(TTerminal &terminal, const QTemporaryDir &dir, int seed, const QStringList &extra = {}) {
  terminal.journal = dir.filePath(terminal.name + ".jsonl");
  QDir(dir.path()).mkdir(terminal.name);
  terminal.process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  EndWithThisProcess(terminal.process);
  terminal.process.start(
      QStringLiteral(SOAK_TERMINAL_PATH),
      QStringList{"--seed", QString::number(seed), "--operations", QString::number(kOperations),
                  "--think-ms", "0,50", "--journal", terminal.journal, "--name", terminal.name,
                  "--home", dir.filePath(terminal.name), "--first-date",
                  kFirstDate.toString(Qt::ISODate), "--dates", "14"} +
          extra);
}

std::vector<QJsonObject> ReadJournal(const QString &fileName) {
  QFile file(fileName);
  std::vector<QJsonObject> lines;
  if (!file.open(QIODevice::ReadOnly)) return lines;
  for (const QByteArray &line : file.readAll().split('\n')) {
    if (line.isEmpty()) continue;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(line, &error);
    lines.push_back(document.isObject() ? document.object()
                                        : QJsonObject{{"unparsed", QString(line)}});
  }
  return lines;
}

// What a line lacks: a field, a time, a known kind or outcome, or the ids
// its kind touches when done.
QString Defect(const QJsonObject &line) {
  for (const QString &field : kFields)
    if (!line.contains(field)) return "no " + field;
  const QDateTime start = QDateTime::fromString(line["start"].toString(), Qt::ISODateWithMs);
  const QDateTime end = QDateTime::fromString(line["end"].toString(), Qt::ISODateWithMs);
  if (!start.isValid() || !end.isValid() || end < start) return QStringLiteral("bad times");
  const QString kind = line["kind"].toString();
  if (!kKinds.contains(kind)) return QStringLiteral("unknown kind");
  const QString outcome = line["outcome"].toString();
  if (outcome == "failed" || outcome == "skipped")
    return line["message"].toString().isEmpty() ? "failed silently" : "";
  if (outcome != "done") return QStringLiteral("unknown outcome");
  const QDate date = QDate::fromString(line["date"].toString(), Qt::ISODate);
  const bool dated = date >= kFirstDate && date < kFirstDate.addDays(14);
  if ((kind == "load-plan" || kind == "print-plan" || kind == "stats") && !dated)
    return QStringLiteral("date outside the 14");
  if ((kind == "load-plan" || kind == "print-plan") && !line.contains("version"))
    return QStringLiteral("no version");
  if (kind == "print-plan" && (line["print_num"].toInt() < 1 || !line.contains("job_name")))
    return QStringLiteral("print without number or job");
  if ((kind == "flag" || kind == "stop-resume") && !line.contains("card_id"))
    return QStringLiteral("no card id");
  return {};
}

// The scheduler keeps each job's attributes, its title among them, in the
// control file c<job> beside the job's data.
QByteArray QueueControlFiles() {
  QDir spool(Env("KORVANE_CUPS_DIR") + "/spool");
  QByteArray all;
  for (const QString &name : spool.entryList({"c*"}, QDir::Files)) {
    QFile file(spool.filePath(name));
    if (file.open(QIODevice::ReadOnly)) all += file.readAll();
  }
  return all;
}

// The job titles not (yet) in the queue; the scheduler writes its files
// after it answered, so a missing one gets ten seconds.
QStringList MissingJobs(const QStringList &jobs) {
  QStringList missing = jobs;
  for (int i = 0; i < 100 && !missing.isEmpty(); ++i) {
    if (i > 0) QTest::qWait(100);
    const QByteArray queued = QueueControlFiles();
    missing.removeIf([&queued](const QString &job) { return queued.contains(job.toUtf8()); });
  }
  return missing;
}

// A loopback port on which nothing listens.
quint16 ClosedPort() {
  QTcpServer server;
  server.listen(QHostAddress::LocalHost, 0);
  return server.serverPort();
}

// Runs terminal to its end and returns its journal, checked line by line.
std::vector<QJsonObject> Finish(TTerminal &terminal) {
  std::vector<QJsonObject> lines;
  [&] {
    QVERIFY(terminal.process.waitForFinished(kWaitMs));
    QCOMPARE(terminal.process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(terminal.process.exitCode(), 0);
    lines = ReadJournal(terminal.journal);
    QCOMPARE(int(lines.size()), kOperations);
    for (const QJsonObject &line : lines) {
      const QString defect = Defect(line);
      QVERIFY2(defect.isEmpty(),
               qPrintable(defect + ": " + QJsonDocument(line).toJson(QJsonDocument::Compact)));
      QCOMPARE(line["terminal"].toString(), terminal.name);
    }
  }();
  return lines;
}

// A queue of the private scheduler of its own that refuses every job, so
// the shared queue keeps taking the other tests' jobs.
class TRefusingQueue {
 public:
  TRefusingQueue() {
    RunForText("lpadmin", {"-h", Env("CUPS_SERVER"), "-p", Name(), "-E", "-v", "file:///dev/null"});
    RunForText("cupsreject", {"-h", Env("CUPS_SERVER"), Name()});
  }
  ~TRefusingQueue() { RunForText("lpadmin", {"-h", Env("CUPS_SERVER"), "-x", Name()}); }
  static QString Name() { return QStringLiteral("soak-refusing"); }
};

}  // namespace

class TestSoakTerminal : public QObject {
  Q_OBJECT
 private slots:
  void twoTerminalsJournalTheirWork() {
    KORVANE_REQUIRE_DATABASE();
    QVERIFY2(!Env("CUPS_SERVER").isEmpty() && !Env("KORVANE_TEST_PRINTER").isEmpty(),
             "the private CUPS queue is missing");
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    TestDatabase db;
    db.LoadDemo(120, kDemoDate);
    TErpService service(QStringLiteral(ERP_SERVICE_PATH), {});
    QVERIFY(service.Port() != 0);

    TTerminal terminals[2];
    terminals[0].name = QStringLiteral("soak-a");
    terminals[1].name = QStringLiteral("soak-b");
    Start(terminals[0], dir, 11);
    Start(terminals[1], dir, 12);

    QMap<QString, int> done;  // per kind
    QStringList printed;
    int changes = 0;  // operation-log rows the done work wrote: two per flag or stop-resume
    for (TTerminal &terminal : terminals) {
      const std::vector<QJsonObject> lines = Finish(terminal);
      if (QTest::currentTestFailed()) return;
      for (const QJsonObject &line : lines) {
        const QString kind = line["kind"].toString();
        if (line["outcome"].toString() != "done") {
          qWarning("failed: %s", QJsonDocument(line).toJson(QJsonDocument::Compact).constData());
          continue;
        }
        ++done[kind];
        if (kind == "print-plan") printed.append(line["job_name"].toString());
        if (kind == "flag" || kind == "stop-resume") changes += 2;
      }
    }
    for (const QString &kind : kKinds) QVERIFY2(done.value(kind) > 0, qPrintable(kind));

    QCOMPARE(printed.removeDuplicates(), qsizetype(0));
    QCOMPARE(MissingJobs(printed), QStringList());
    QCOMPARE(db.QueryApp("SELECT COUNT(*) FROM op_log WHERE client LIKE 'soak-_'").toInt(),
             changes);
  }

  void failuresAreLinesAndTheRunGoesOn() {
    KORVANE_REQUIRE_DATABASE();
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    TestDatabase db;
    db.LoadDemo(120, kDemoDate);
    PointServiceSettingAt(QStringLiteral("127.0.0.1:%1").arg(ClosedPort()));

    TTerminal terminal;
    terminal.name = QStringLiteral("soak-c");
    // This seed's mix holds prints and flags.
    TRefusingQueue queue;
    Start(terminal, dir, 13, {"--printer", TRefusingQueue::Name()});
    const std::vector<QJsonObject> lines = Finish(terminal);
    if (QTest::currentTestFailed()) return;
    // The boxes' first words per kind that needs the service or the queue.
    const QMap<QString, QString> refusals = {{"print-plan", QStringLiteral("打印任务被打印机拒绝")},
                                             {"flag", QStringLiteral("更新工艺单失败")},
                                             {"stop-resume", QStringLiteral("更新工艺单失败")}};
    QSet<QString> failedKinds;
    for (const QJsonObject &line : lines) {
      const QString kind = line["kind"].toString();
      const QByteArray text = QJsonDocument(line).toJson(QJsonDocument::Compact);
      const bool refused = refusals.contains(kind);
      QVERIFY2(line["outcome"].toString() == (refused ? "failed" : "done"), text.constData());
      if (!refused) continue;
      QVERIFY2(line["message"].toString().startsWith(refusals[kind]), text.constData());
      failedKinds.insert(kind);
    }
    QVERIFY(failedKinds.contains("print-plan") && failedKinds.contains("flag"));
    QCOMPARE(db.QueryApp("SELECT COUNT(*) FROM op_log"), QStringLiteral("0"));
    QCOMPARE(db.QueryApp("SELECT COUNT(*) FROM printed_lt_plan"), QStringLiteral("0"));
  }
};

QTEST_MAIN(TestSoakTerminal)
#include "tst_soakterminal.moc"
