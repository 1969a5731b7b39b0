// The statistics page's widgets: the chart read back from its series, the
// point hint, the grid's layout and "只看合计数", and the page against real
// databases (first showing, month buttons, a failing query, the export).
#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineSeries>
#include <QTableWidget>
#include <QToolButton>
#include <QValueAxis>
#include <QtTest>

#include "core/appclock.h"
#include "data/productiondata.h"
#include "production/machines.h"
#include "production/nylontubestats.h"
#include "production/tst_tubestatsfixture.h"
#include "support/apptest.h"
#include "ui/ltplan/chartlegend.h"
#include "ui/ltplan/nylontubestatschart.h"
#include "ui/ltplan/nylontubestatsgrid.h"
#include "ui/ltplan/nylontubestatspage.h"
#include "ui/ltplan/paintedstatschart.h"

namespace {

// February 2024 (29 days, from Thursday): seven tube kinds on the 3rd, and
// a day of January that the chart does not plot.
TNylonTubeStats FebruaryStats() {
  TNylonTubeStats stats(QDate(2024, 2, 1));
  for (int kind = 1; kind <= 7; ++kind)
    stats.Add(QString::number(kind) + QStringLiteral("管"), QDate(2024, 2, 3), 1000 * kind);
  stats.Add(QStringLiteral("1管"), QDate(2024, 1, 29), 5);
  return stats;
}

QList<QLineSeries *> LineSeries(const TNylonTubeStatsChart &chart) {
  QList<QLineSeries *> list;
  for (QAbstractSeries *series : chart.chart()->series())
    list.append(qobject_cast<QLineSeries *>(series));
  return list;
}

}  // namespace

class TestNylonTubeStatsPage : public QObject {
  Q_OBJECT
 private slots:
  void initTestCase() { UsePrivateDataFolder(); }
  void cleanup() {
    FreeProductionData();
    SetClockForTests(nullptr);
  }

  // The legend names every line beside a symbol 50 pixels wide, drawn with
  // the line's own pen ("合计", solid, counted column by column).
  void legendSymbolsAreFiftyPixelsWide() {
    TNylonTubeStatsChart chart;
    chart.resize(900, 500);
    chart.Show(FebruaryStats());
    const QList<TChartLegend::TEntry> &entries = chart.Legend()->Entries();
    const QList<QLineSeries *> series = LineSeries(chart);
    QCOMPARE(entries.size(), series.size());
    int total = -1;
    for (int i = 0; i < entries.size(); ++i) {
      QCOMPARE(entries[i].name, series[i]->name());
      if (entries[i].pen.style() == Qt::SolidLine) total = i;
    }
    QVERIFY(total >= 0);
    const QImage image = chart.Legend()->grab().toImage();
    const int lineHeight = (image.height() - 6) / int(entries.size());
    const int middle = 6 + total * lineHeight + lineHeight / 2;
    int columns = 0;
    const int nameStart = 2 * 6 + TChartLegend::kSymbolWidth;
    for (int x = 0; x < nameStart; ++x)
      if (qAlpha(image.pixel(x, middle)) > 200 && qGray(image.pixel(x, middle)) < 80) ++columns;
    QVERIFY2(qAbs(columns - TChartLegend::kSymbolWidth) <= 1, qPrintable(QString::number(columns)));
    QVERIFY(!chart.chart()->legend()->isVisible());
  }

  void chartSeries() {
    TNylonTubeStatsChart chart;
    QCOMPARE(chart.objectName(), QStringLiteral("chtNylonTubeStats"));
    chart.Show(FebruaryStats());
    const QList<QLineSeries *> series = LineSeries(chart);
    QCOMPARE(series.size(), 8);
    QStringList titles;
    QStringList markers;
    for (QLineSeries *line : series) {
      titles.append(line->name());
      markers.append(line->property("markerStyle").toString());
      QVERIFY(line->pointsVisible());
      QVERIFY(!line->lightMarker().isNull());
    }
    QCOMPARE(titles, QStringList({"1管", "2管", "3管", "4管", "5管", "6管", "7管", "合计"}));
    QCOMPARE(markers, QStringList({"cross", "diagonalCross", "star", "triangle", "diamond",
                                   "circle", "cross", "square"}));
    QCOMPARE(series[0]->pen().color(), QColor(128, 0, 128));
    QCOMPARE(series[0]->pen().style(), Qt::DotLine);
    QCOMPARE(series[5]->pen().color(), QColor(128, 128, 0));
    QCOMPARE(series[7]->pen().color(), QColor(Qt::black));
    QCOMPARE(series[7]->pen().style(), Qt::SolidLine);
    QCOMPARE(series[0]->count(), 29);  // the days of February only
    QCOMPARE(series[0]->at(0), QPointF(1, 0));
    QCOMPARE(series[0]->at(2), QPointF(3, 1000));
    QCOMPARE(series[7]->at(2), QPointF(3, 28000));
    QCOMPARE(chart.AxisX()->max(), 29.0);
    QCOMPARE(chart.AxisX()->titleText(), QStringLiteral("2024年02月"));
    QCOMPARE(chart.AxisY()->max(), 50000.0);

    // A month whose 合计 line passes 50000 widens the left axis.
    TNylonTubeStats busy(QDate(2024, 3, 1));
    busy.Add(QStringLiteral("8管"), QDate(2024, 3, 31), 61000);
    chart.Show(busy);
    QCOMPARE(LineSeries(chart).size(), 2);
    QCOMPARE(chart.AxisX()->max(), 31.0);
    QCOMPARE(chart.AxisY()->max(), 70000.0);
  }

  void markerImages() {
    const QColor colour(128, 0, 128);
    const QImage cross = TNylonTubeStatsChart::MarkerImage(QStringLiteral("cross"), colour);
    const QPoint centre(cross.width() / 2, cross.height() / 2);
    QCOMPARE(cross.pixelColor(centre).rgb(), colour.rgb());
    QCOMPARE(cross.pixelColor(0, 0).alpha(), 0);  // a cross leaves its corners empty
    const QImage square = TNylonTubeStatsChart::MarkerImage(QStringLiteral("square"), Qt::black);
    QCOMPARE(square.pixelColor(centre).rgb(), QColor(Qt::black).rgb());
    QVERIFY(cross != TNylonTubeStatsChart::MarkerImage(QStringLiteral("diagonalCross"), colour));
  }

  // The hint shows within reach of a point, for that point, and nowhere else.
  void pointHint() {
    TNylonTubeStatsChart chart;
    chart.resize(800, 600);
    chart.show();
    QVERIFY(QTest::qWaitForWindowExposed(&chart));
    const QPoint anywhere(400, 200);
    QCOMPARE(chart.HintAt(anywhere), QString());  // no series yet
    chart.Show(FebruaryStats());
    QLineSeries *seven = LineSeries(chart)[6];
    const QPointF scene =
        chart.chart()->mapToScene(chart.chart()->mapToPosition(QPointF(3, 7000), seven));
    const QPoint at = chart.mapFromScene(scene);
    QCOMPARE(chart.HintAt(at + QPoint(2, 2)), QStringLiteral("     3日 7管 7,000支"));
    QCOMPARE(chart.HintAt(at + QPoint(12, 0)), QString());  // between two days
  }

  // The chart the program paints where Qt Charts is missing (the Windows
  // build): the same legend, hints within reach of a point only, the axis
  // maximum of the statistics, and a saved image of what it shows.
  void paintedChart() {
    TPaintedStatsChart chart;
    chart.resize(800, 400);
    chart.show();
    QVERIFY(QTest::qWaitForWindowExposed(&chart));
    QCOMPARE(chart.objectName(), QStringLiteral("chtNylonTubeStats"));
    QCOMPARE(chart.HintAt(QPoint(400, 200)), QString());  // nothing shown yet
    chart.Show(FebruaryStats());
    QCOMPARE(chart.Legend()->Entries().size(), 8);  // seven kinds and 合计
    QCOMPARE(chart.Legend()->Entries().last().pen.style(), Qt::SolidLine);
    const QPoint at = chart.MapToPosition(QPointF(3, 7000)).toPoint();
    QCOMPARE(chart.HintAt(at + QPoint(2, 2)), QStringLiteral("     3日 7管 7,000支"));
    QCOMPARE(chart.HintAt(at + QPoint(12, 0)), QString());  // between two days
    const QRectF plot = chart.PlotArea();
    QCOMPARE(chart.MapToPosition(QPointF(1, 0)), plot.bottomLeft());
    QCOMPARE(chart.MapToPosition(QPointF(29, 50000)), plot.topRight());  // February, axis 50000
    QVERIFY(plot.right() < chart.Legend()->geometry().left());

    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("图表.png"));
    QCOMPARE(chart.SaveImage(file), QString());
    const QImage saved(file);
    QCOMPARE(saved.size(), chart.size() * chart.devicePixelRatio());
    // The "7管" marker sits on its point: pixels of the line's colour there.
    const QRgb seven = chart.Legend()->Entries()[6].pen.color().rgb();
    int markerPixels = 0;
    for (int dx = -3; dx <= 3; ++dx)
      for (int dy = -3; dy <= 3; ++dy)
        markerPixels += saved.pixel((at + QPoint(dx, dy)) * chart.devicePixelRatio()) == seven;
    QVERIFY2(markerPixels >= 4, qPrintable(QString::number(markerPixels)));
    QVERIFY(
        chart.SaveImage(dir.filePath(QStringLiteral("missing/图表.png"))).contains(u"无法保存"));
  }

  void gridLayoutAndSumOnly() {
    QTableWidget grid;
    TNylonTubeStatsGrid::Setup(grid);
    QCOMPARE(grid.columnWidth(0), 36);
    QCOMPARE(grid.rowHeight(0), grid.verticalHeader()->defaultSectionSize() * 18 / 10);
    TNylonTubeStatsGrid::Fill(grid, FebruaryStats(), false);
    // Feb 2024: Monday 29 Jan to Sunday 3 Mar, five weeks.
    QCOMPARE(grid.columnCount(), 1 + 35 + 5 + 1);
    QCOMPARE(grid.rowCount(), 1 + 7 + 1);
    QCOMPARE(grid.item(0, 0)->text(), QStringLiteral("铝管\r\n规格"));
    QCOMPARE(grid.item(0, 1)->text(), QStringLiteral("29日\r\n周一"));
    QCOMPARE(grid.item(0, 8)->text(), QStringLiteral("第1周\r\n合计"));
    QVERIFY(!TNylonTubeStatsGrid::InMonth(grid, 1));
    QVERIFY(TNylonTubeStatsGrid::InMonth(grid, 4));  // 1 February
    QCOMPARE(grid.item(1, 0)->text(), QStringLiteral("1管"));
    QCOMPARE(grid.item(1, 1)->text(), QStringLiteral("5"));
    QCOMPARE(grid.item(1, 2)->text(), QString());  // untouched: blank
    QCOMPARE(grid.item(8, 0)->text(), QStringLiteral("合计"));
    QCOMPARE(grid.item(8, 6)->text(), QStringLiteral("28,000"));
    QCOMPARE(grid.item(8, 41)->text(), QStringLiteral("28,000"));
    QCOMPARE(grid.columnWidth(1), 64);
    QCOMPARE(grid.columnWidth(8), 72);
    QCOMPARE(grid.columnWidth(41), 96);
    // Column 0 follows the grid's own font, not the header font.
    QFont large = grid.font();
    large.setPixelSize(40);
    grid.setFont(large);
    TNylonTubeStatsGrid::Fill(grid, FebruaryStats(), false);
    QCOMPARE(grid.columnWidth(0),
             7 * QFontMetrics(large).horizontalAdvance(QStringLiteral("啊")) / 2);

    TNylonTubeStatsGrid::SetSumOnly(grid, true);
    QVERIFY(grid.isColumnHidden(1) && grid.isColumnHidden(7) && grid.isColumnHidden(39));
    QVERIFY(!grid.isColumnHidden(40));  // week 5
    QVERIFY(!grid.isColumnHidden(0) && !grid.isColumnHidden(8) && !grid.isColumnHidden(41));
    QCOMPARE(grid.columnWidth(8), 72);
    TNylonTubeStatsGrid::SetSumOnly(grid, false);
    QVERIFY(!grid.isColumnHidden(1));
    QCOMPARE(grid.columnWidth(1), 64);
  }

  // First showing fills the current month; showing again does not refill;
  // the month buttons move by month; a failing query shows the new layout,
  // keeps the chart and reaches the caller; the export reports a failure.
  void pageAgainstDatabase() {
    QVERIFY2(TestDatabase::Available(), "the tests need the private MariaDB of scripts/test");
    TubeStatsFixture f;
    BFMachines().Load();
    SetClockForTests([] { return QDateTime(QDate(2024, 5, 20), QTime(9, 0)); });
    TNylonTubeStatsPage page;
    QString filter = QStringLiteral("总部.包覆一部");
    int asked = 0;
    page.SetFilterSource([&] {
      ++asked;
      return filter;
    });
    page.resize(1200, 700);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    QCOMPARE(page.StatsMonth(), QDate(2024, 5, 1));
    auto *title = page.findChild<QLabel *>(QStringLiteral("pnNylonTubeStatsTitle"));
    auto *hint = page.findChild<QLabel *>(QStringLiteral("lbNylonTubeStatHint"));
    auto *grid = page.findChild<QTableWidget *>(QStringLiteral("sgNylonTubeStats"));
    auto *chart = page.findChild<TNylonTubeStatsChart *>(QStringLiteral("chtNylonTubeStats"));
    QCOMPARE(title->text(), QStringLiteral("2024年05月铝管需求汇总"));
    QVERIFY(hint->text().startsWith(QStringLiteral("提示：第一周的合计数包含了上月末2天的数据；")));
    QCOMPARE(grid->item(grid->rowCount() - 1, grid->columnCount() - 1)->text(),
             QStringLiteral("480"));
    QCOMPARE(chart->height(), page.height() / 2);
    QCOMPARE(page.findChild<QLabel *>(QStringLiteral("Label2"))->text(),
             QStringLiteral(" 统计包覆的开机计划+提前备料计划 "));

    page.hide();
    filter.clear();
    page.show();
    QCOMPARE(asked, 1);  // shown again: no new fill

    page.findChild<QToolButton *>(QStringLiteral("sbtPrevMonth"))->click();
    QCOMPARE(page.StatsMonth(), QDate(2024, 4, 1));
    QCOMPARE(title->text(), QStringLiteral("2024年04月铝管需求汇总"));
    QCOMPARE(asked, 2);
    page.findChild<QToolButton *>(QStringLiteral("sbtNextMonth"))->click();
    QCOMPARE(grid->item(grid->rowCount() - 1, grid->columnCount() - 1)->text(),
             QStringLiteral("600"));

    auto *sumOnly = page.findChild<QCheckBox *>(QStringLiteral("chbNylonTubeStatsSumOnly"));
    sumOnly->setChecked(true);
    QVERIFY(grid->isColumnHidden(1) && !grid->isColumnHidden(8));

    TMessageResponder responder;
    QTemporaryDir dir;
    const QString bad = dir.filePath(QStringLiteral("missing/x.xlsx"));
    QVERIFY(!page.ExportTo(bad).isEmpty());
    QCOMPARE(responder.requests.size(), 1);
    QVERIFY(responder.requests[0].text.contains(bad));
    const QString exported = dir.filePath(QStringLiteral("ok.xlsx"));
    QCOMPARE(page.ExportTo(exported), QString());
    QVERIFY(QFileInfo(exported).size() > 0);
    const qint64 completeSize = QFileInfo(exported).size();

    f.db.ExecErp(QStringLiteral("drop table ct_plan_detail"));
    QVERIFY_THROWS_EXCEPTION(std::exception, page.ShowMonth(QDate(2027, 2, 1)));
    QCOMPARE(title->text(), QStringLiteral("2027年02月铝管需求汇总"));
    QCOMPARE(grid->columnCount(), 34);
    QVERIFY(grid->isColumnHidden(1));  // 只看合计数 still applies
    QCOMPARE(chart->AxisX()->titleText(), QStringLiteral("2024年05月"));

    // The incomplete month never leaves the screen, nor touches the last export.
    const QString message = page.ExportTo(exported);
    QVERIFY(message.contains(QStringLiteral("不能导出Excel")));
    QCOMPARE(responder.requests.size(), 2);
    QCOMPARE(responder.requests[1].text, message);
    QCOMPARE(QFileInfo(exported).size(), completeSize);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"ok.xlsx"});
  }
};

QTEST_MAIN(TestNylonTubeStatsPage)
#include "tst_nylontubestatspage.moc"
