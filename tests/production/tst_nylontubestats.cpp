// The monthly tube statistics against real databases: week layout, hint
// line, rows in label order, day/week/month sums, the department filter,
// unknown machines and cards, month navigation; and the chart's data.
#include <QtTest>

#include "cards/techcards.h"
#include "core/runlog.h"
#include "data/productiondata.h"
#include "production/machines.h"
#include "production/nylontubestats.h"
#include "production/tst_tubestatsfixture.h"
#include "support/apptest.h"

namespace {

// A column as "MM-dd" (day), "W<k>" (week) or "M" (month).
QString Key(const TNylonTubeStats &stats, int column) {
  const TStatsColumn &c = stats.Columns()[size_t(column)];
  if (c.Kind == TStatsColumnKind::Day) return c.Day.toString(QStringLiteral("MM-dd"));
  if (c.Kind == TStatsColumnKind::Month) return QStringLiteral("M");
  int week = 0;
  for (int i = 0; i <= column; ++i)
    week += stats.Columns()[size_t(i)].Kind == TStatsColumnKind::Week ? 1 : 0;
  return QStringLiteral("W%1").arg(week);
}

// "label[key=text …]" for every row, the 合计 row last, "; "-joined; only
// cells that show a text.
QString Describe(const TNylonTubeStats &stats) {
  QStringList rows;
  auto describe = [&](const TStatsRow &row) {
    QStringList cells;
    for (int c = 1; c < int(stats.Columns().size()); ++c)
      if (!row.Text(c).isEmpty()) cells.append(Key(stats, c) + '=' + row.Text(c));
    rows.append(row.Label + '[' + cells.join(' ') + ']');
  };
  for (const TStatsRow &row : stats.Rows()) describe(row);
  describe(stats.Total());
  return rows.join(QStringLiteral("; "));
}

// "<column count>|<first day header>|<first week header>|<last header>|<greyed days>".
QString Layout(const TNylonTubeStats &stats) {
  QStringList greyed;
  QString firstWeek;
  for (int c = 1; c < int(stats.Columns().size()); ++c) {
    const TStatsColumn &column = stats.Columns()[size_t(c)];
    if (column.Kind == TStatsColumnKind::Day && !column.InMonth) greyed.append(Key(stats, c));
    if (column.Kind == TStatsColumnKind::Week && firstWeek.isEmpty()) firstWeek = column.Header;
  }
  return QStringList({QString::number(stats.Columns().size()), stats.Columns()[1].Header, firstWeek,
                      stats.Columns().back().Header, greyed.join(',')})
      .join('|')
      .replace(QStringLiteral("\r\n"), QStringLiteral(" "));
}

const QString kFebruary2027Rows =
    QStringLiteral("9管[02-28=240 W4=240 M=240]; 合计[02-28=240 W4=240 M=240]");
const QString kFebruary2027Layout = QStringLiteral("34|01日 周一|第1周 合计|全月合计|");
const QString kFebruary2027Hint = QStringLiteral("提示：全月合计数只包含1日到28日的数据");

}  // namespace

class TestNylonTubeStats : public QObject {
  Q_OBJECT
 private slots:
  void initTestCase() {
    UsePrivateDataFolder();
    QVERIFY2(TestDatabase::Available(), "the tests need the private MariaDB of scripts/test");
  }
  void cleanup() { FreeProductionData(); }

  // step: -1 "前一月", +1 "后一月" from start before the fill.
  void fill_data() {
    QTest::addColumn<QDate>("start");
    QTest::addColumn<int>("step");
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("hint");
    QTest::addColumn<QString>("layout");
    QTest::addColumn<QString>("rows");
    QTest::addColumn<int>("logged");  // error lines about unknown machines and cards

    QTest::newRow("28-day February from Monday to Sunday")
        << QDate(2027, 2, 1) << 0 << QString() << "2027年02月铝管需求汇总" << kFebruary2027Hint
        << kFebruary2027Layout << kFebruary2027Rows << 0;
    QTest::newRow("后一月 on January shows February")
        << QDate(2027, 1, 1) << 1 << QString() << "2027年02月铝管需求汇总" << kFebruary2027Hint
        << kFebruary2027Layout << kFebruary2027Rows << 0;
    QTest::newRow("前一月 on March shows February")
        << QDate(2027, 3, 1) << -1 << QString() << "2027年02月铝管需求汇总" << kFebruary2027Hint
        << kFebruary2027Layout << kFebruary2027Rows << 0;
    // May 2024 starts on a Wednesday and ends on a Friday. 10管 before 9管
    // (labels compare as text); two details of 9管 on May 1 add up; April
    // 29 and June 2 count for their weeks only.
    QTest::newRow("month from Wednesday, edge weeks, label order, sums")
        << QDate(2024, 5, 1) << 0 << QString() << "2024年05月铝管需求汇总"
        << "提示：第一周的合计数包含了上月末2天的数据；最后一周的合计数包含了下月首2天的数据；"
           "全月合计数只包含1日到31日的数据"
        << "42|29日 周一|第1周 合计|全月合计|04-29,04-30,06-01,06-02"
        << "10管[05-01=240 W1=240 06-02=120 W5=120 M=240]; "
           "9管[04-29=240 05-01=360 W1=600 M=360]; "
           "合计[04-29=240 05-01=600 W1=840 06-02=120 W5=120 M=600]"
        << 2;
    QTest::newRow("machines outside the filter are not counted")
        << QDate(2024, 5, 1) << 0 << "总部.包覆一部"
        << "2024年05月铝管需求汇总"
        << "提示：第一周的合计数包含了上月末2天的数据；最后一周的合计数包含了下月首2天的数据；"
           "全月合计数只包含1日到31日的数据"
        << "42|29日 周一|第1周 合计|全月合计|04-29,04-30,06-01,06-02"
        << "10管[05-01=240 W1=240 M=240]; 9管[04-29=240 05-01=240 W1=480 M=240]; "
           "合计[04-29=240 05-01=480 W1=720 M=480]"
        << 2;
  }
  void fill() {
    QFETCH(QDate, start);
    QFETCH(int, step);
    QFETCH(QString, filter);
    TubeStatsFixture f;
    BFMachines().Load();
    TechCards().LoadAll();
    f.UnknownMachine();
    StartRunLog();

    const QDate month = step < 0   ? TNylonTubeStats::PrevMonth(start)
                        : step > 0 ? TNylonTubeStats::NextMonth(start)
                                   : start;
    TNylonTubeStats stats(month);
    stats.Fill(filter);
    QTEST(stats.Title(), "title");
    QTEST(stats.HintLine(), "hint");
    QTEST(Layout(stats), "layout");
    QTEST(Describe(stats), "rows");

    const QStringList errors = RunLogLines().filter(QStringLiteral("Error"));
    QTEST(int(errors.size()), "logged");
    if (!errors.isEmpty()) {
      QVERIFY(
          errors.filter(QStringLiteral("plan_detail_ID=9, 编号为BF999的包覆机没找到！")).size() ==
          1);
      QVERIFY(errors
                  .filter(QStringLiteral("plan_detail_ID=5, id=77的工艺单没找到！计划日期："
                                         "2024-05-01, 机台号：BF101"))
                  .size() == 1);
    }
  }

  // A database error ends the fill and reaches the caller; the layout stays.
  void queryErrorPropagates() {
    TubeStatsFixture f;
    BFMachines().Load();
    f.db.ExecErp(QStringLiteral("drop table ct_plan_detail"));
    TNylonTubeStats stats(QDate(2024, 5, 1));
    QVERIFY_THROWS_EXCEPTION(std::exception, stats.Fill());
    QCOMPARE(stats.Columns().size(), size_t(42));
    QVERIFY(stats.Rows().empty());
  }

  // The chart's data: one dotted series per row in row colours and markers,
  // the black 合计 series last, points for the days of the month only.
  void series() {
    TNylonTubeStats stats(QDate(2024, 2, 1));
    for (int kind = 1; kind <= 7; ++kind)
      stats.Add(QString::number(kind) + "管", QDate(2024, 2, 3), 10);
    stats.Add(QStringLiteral("1管"), QDate(2024, 1, 29), 5);  // greyed day: not plotted
    const std::vector<TStatsSeries> series = stats.Series();
    QCOMPARE(series.size(), size_t(8));
    QStringList markers;
    for (const TStatsSeries &line : series) markers.append(line.Marker);
    QCOMPARE(markers, QStringList({"cross", "diagonalCross", "star", "triangle", "diamond",
                                   "circle", "cross", "square"}));
    QCOMPARE(series[0].Colour, TRgb({128, 0, 128}));
    QCOMPARE(series[5].Colour, TRgb({128, 128, 0}));
    QCOMPARE(series[7].Colour, TRgb({0, 0, 0}));
    QVERIFY(!series[0].Total && series[7].Total);
    QCOMPARE(series[7].Title, QStringLiteral("合计"));
    QCOMPARE(series[0].Points.size(), 29);
    QCOMPARE(series[0].Points.first(), QPointF(1, 0));
    QCOMPARE(series[0].Points[2], QPointF(3, 10));
    QCOMPARE(series[7].Points[2], QPointF(3, 70));
  }

  void axisAndHint() {
    TNylonTubeStats stats(QDate(2024, 2, 1));
    stats.Add(QStringLiteral("8管"), QDate(2024, 2, 5), 50000);
    QCOMPARE(stats.AxisMaximum(), qint64(50000));
    stats.Add(QStringLiteral("8管"), QDate(2024, 1, 29), 90000);  // not plotted
    QCOMPARE(stats.AxisMaximum(), qint64(50000));
    stats.Add(QStringLiteral("9管"), QDate(2024, 2, 5), 1);  // the 合计 line reaches 50001
    QCOMPARE(stats.AxisMaximum(), qint64(60000));
    QCOMPARE(TNylonTubeStats::PointHint(5, QStringLiteral("8管"), 1234),
             QStringLiteral("     5日 8管 1,234支"));
    QCOMPARE(TNylonTubeStats::PointHint(28, QStringLiteral("10管"), 0),
             QStringLiteral("    28日 10管 0支"));
  }
};

QTEST_GUILESS_MAIN(TestNylonTubeStats)
#include "tst_nylontubestats.moc"
