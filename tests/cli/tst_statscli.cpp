// korvane-cli stats: the month's grid as JSON and CSV, and a wrong month.
#include <QtTest>

#include "production/tst_tubestatsfixture.h"
#include "support/apptest.h"

namespace {

// Result of one run of the command-line program: its exit code and everything it wrote to standard
// output. Standard error is not kept.
struct TRun {
  int code = -1;
  QByteArray out;
};

// Starts the program at the path fixed at build time, waits up to 60 seconds, then reads the exit
// code and the whole standard output.
TRun Cli(const QStringList &args) {
  QProcess process;
  process.start(QStringLiteral(KORVANE_CLI_PATH), args);
  process.waitForFinished(60000);
  return {process.exitCode(), process.readAllStandardOutput()};
}

}  // namespace

class TestStatsCli : public QObject {
  Q_OBJECT
 private slots:
  void initTestCase() {
    UsePrivateDataFolder();
    // A failure here stops the whole test case before any slot runs against a missing database.
    QVERIFY2(TestDatabase::Available(), "the tests need the private MariaDB of scripts/test");
  }

  void month() {
    // Kept in scope across both runs below, so the plain run and the filtered run read the same
    // data.
    TubeStatsFixture f;
    const TRun run = Cli({"stats", "--month", "2024-05"});
    QCOMPARE(run.code, 0);
    const QJsonObject json = QJsonDocument::fromJson(run.out).object();
    QCOMPARE(json["title"].toString(), QStringLiteral("2024年05月铝管需求汇总"));
    QVERIFY(json["hint"].toString().contains(QStringLiteral("下月首2天")));
    // 1 May 2024 is a Wednesday, so the grid starts on the Monday before it, 29 April.
    QCOMPARE(json["first_day"].toString(), QStringLiteral("2024-04-29"));
    const QJsonArray columns = json["columns"].toArray();
    // The label column, then five weeks of seven day columns each followed by a week column (5 × 8
    // = 40), then the month column: 1 + 40 + 1 = 42. The last week runs to Sunday 2 June.
    QCOMPARE(columns.size(), 42);
    QCOMPARE(columns[1].toObject(), QJsonObject({{"kind", "day"},
                                                 {"header", "29日\r\n周一"},
                                                 {"date", "2024-04-29"},
                                                 {"in_month", false}}));
    QCOMPARE(columns[8].toObject()["kind"].toString(), QStringLiteral("week"));
    const QJsonArray rows = json["rows"].toArray();
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows[0].toObject()["label"].toString(), QStringLiteral("10管"));
    // Cells follow the label column: index 2 is 1 May, 40 the month.
    const QJsonObject total = json["total"].toObject();
    QCOMPARE(total["label"].toString(), QStringLiteral("合计"));
    // Cells are counted without the label column: cell 0 is 29 April, so cell 2 is 1 May and cell
    // 7 is the first week's total (column 8).
    QCOMPARE(total["values"].toArray()[2].toInt(), 600);
    QCOMPARE(total["texts"].toArray()[7].toString(), QStringLiteral("840"));
    // Cell 1 is 30 April, outside the month. A zero keeps 0 in values but shows as empty text.
    QCOMPARE(total["values"].toArray()[1].toInt(), 0);
    QCOMPARE(total["texts"].toArray()[1].toString(), QString());
    QCOMPARE(total["texts"].toArray()[40].toString(), QStringLiteral("600"));

    const TRun filtered =
        Cli({"stats", "--month", "2024-05", "--filter", "总部.包覆一部", "--csv"});
    QCOMPARE(filtered.code, 0);
    const QList<QByteArray> lines = filtered.out.split('\n');
    // In CSV the CR LF inside a day header becomes a single space, as "29日 周一" shows.
    QVERIFY(lines[0].startsWith("铝管 规格,29日 周一,"));
    QVERIFY(lines[3].startsWith("合计,240,,480,"));
    // trimmed drops any trailing carriage return before the check on the month's figure.
    QVERIFY(lines[3].trimmed().endsWith(",480"));
  }

  void wrongMonth() {
    // The month must be zero-padded YYYY-MM. Both a malformed month and a missing one end with
    // exit code 2.
    QCOMPARE(Cli({"stats", "--month", "2024-5"}).code, 2);
    QCOMPARE(Cli({"stats"}).code, 2);
  }
};

QTEST_GUILESS_MAIN(TestStatsCli)
#include "tst_statscli.moc"
