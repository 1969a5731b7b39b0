// Times preparing and rendering a 500-row winding plan sheet to PDF with
// our layout (template/lt_plan.krep), against the physical limit measured
// in the same run: QPdfWriter drawing the same texts and frame lines
// directly, page by page, with nothing laid out or measured.
// Usage: korvane-bench-report LAYOUT [ROWS]
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "production/plansheets.h"
#include "report/sheetreport.h"

namespace {

// An odd count, so Median takes the middle time, here the third of five.
constexpr int kRuns = 5;

// Row texts vary with i: the twist spec cycles through 40 values, the flag cell differs on rows
// where i%3 is 0, and the note is set on rows 0, 10, 20 and so on.
TPlanSheet MakeSheet(int rows) {
  TPlanSheet sheet;
  sheet.planDate = QDate(2024, 5, 10);
  sheet.title = TPlanSheet::TitleFor(sheet.planDate, QStringLiteral("一车间"));
  sheet.dept = QStringLiteral("一车间");
  sheet.planNum = 3;
  sheet.printTime = QDateTime(sheet.planDate, QTime(7, 30));
  for (int i = 0; i < rows; ++i) {
    TPlanSheet::Row row;
    row.cells[lcTwistSpec] = QStringLiteral("N%1*S捻").arg(20 + i % 40);
    row.cells[lcTubeSpec] = QStringLiteral("6");
    row.cells[lcFlag] = i % 3 ? QStringLiteral("红") : QStringLiteral("蓝白点");
    row.cells[lcTotal] = QStringLiteral("1,200");
    row.cells[lcShift1] = QStringLiteral("480");
    row.cells[lcShift2] = QStringLiteral("0");
    row.cells[lcShift3] = QStringLiteral("720");
    row.cells[lcNote] = i % 10 ? QString() : QStringLiteral("先做");
    row.coveredYarns = QStringLiteral("C%1*S,C%2*Z").arg(i).arg(i + 1);
    sheet.rows.push_back(row);
  }
  sheet.remarkLines = {QStringLiteral("自上次打印后，包覆计划有变，但络筒计划无需变动")};
  return sheet;
}

// Uses 600 dpi and the engine's own device page layout, so both PDFs share page size and
// resolution. The caller owns the returned writer.
QPdfWriter *NewWriter(const QString &file, const QPageLayout &layout) {
  auto *writer = new QPdfWriter(file);
  writer->setResolution(600);
  writer->setPageLayout(layout);
  return writer;
}

// The same cells, texts and frames as the layout draws, placed by a fixed
// grid: 24 units a row, 38 rows a page, every text one line.
void DrawDirect(const TPlanSheet &sheet, const QString &file, const QPageLayout &layout,
                const TReportLayout &design) {
  // The painter is declared after the writer, so it is destroyed first and ends painting before
  // the writer completes the file.
  std::unique_ptr<QPdfWriter> writer(NewWriter(file, layout));
  QPainter painter(writer.get());
  // Converts layout units to device pixels across the page width, so the grid below is in layout
  // units.
  const qreal scale = writer->width() / design.page.SizeUnits().width();
  painter.scale(scale, scale);
  const TReportBand *master = design.Band(TBandType::MasterData);
  // Every cell uses the font of the band's first object. The design must have a MasterData band
  // with at least one object.
  QFont font = master->objects.front().font.ToQFont();
  painter.setFont(font);
  painter.setPen(QPen(Qt::black, 1));
  const int perPage = 38;
  for (size_t i = 0; i < sheet.rows.size(); ++i) {
    // A new page starts every 38 rows: row 38 opens page 2, and 500 rows fill 14 pages (13 full
    // pages and 6 rows on the last).
    if (i > 0 && i % perPage == 0) writer->newPage();
    // Rows start 190 units down and are 24 units apart, so row 37 of a page sits at 190 + 37*24 =
    // 1078.
    const qreal y = 190 + qreal(i % perPage) * 24;
    for (const TReportObject &cell : master->objects) {
      const QRectF r = cell.rect.translated(38, y);
      // The field name is the cell text minus its first and last characters: a five-character text
      // gives its middle three.
      const QString name = cell.text.mid(1, cell.text.size() - 2);
      // A missing value draws as empty text, so the cell's frame is still drawn.
      painter.drawText(r.adjusted(2, 2, -2, -2), int(cell.align),
                       sheet.Value(name, int(i)).value_or(QString()));
      painter.drawLine(r.topLeft(), r.topRight());
      painter.drawLine(r.bottomLeft(), r.bottomRight());
      painter.drawLine(r.topLeft(), r.bottomLeft());
      painter.drawLine(r.topRight(), r.bottomRight());
    }
  }
}

// For an even count this takes the upper of the two middle values.
double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char *argv[]) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  // A missing layout argument is a usage error with exit status 2.
  if (argc < 2) {
    std::fprintf(stderr, "usage: korvane-bench-report LAYOUT [ROWS]\n");
    return 2;
  }
  // With no row count given, 500 rows are used; a non-numeric argument reads as 0.
  const int rows = argc > 2 ? std::atoi(argv[2]) : 500;
  const TReportLayout design = TReportLayout::LoadFile(QString::fromLocal8Bit(argv[1]));
  const TPlanSheet sheet = MakeSheet(rows);
  QTemporaryDir dir;
  std::vector<double> engine, prepare, direct;
  int pages = 0;
  qint64 engineBytes = 0, directBytes = 0;
  for (int run = 0; run < kRuns; ++run) {
    QElapsedTimer timer;
    timer.start();
    // One timer spans creation, Prepare and WritePdf. prepare is read first, so the engine time
    // includes it.
    auto report = TSheetReport::ForPlan(sheet, design);
    report->Prepare();
    prepare.push_back(timer.nsecsElapsed() / 1e6);
    report->Report().WritePdf(dir.filePath("engine.pdf"));
    engine.push_back(timer.nsecsElapsed() / 1e6);
    pages = report->Report().PageCount();

    // The direct drawing is timed on its own, after the engine's PDF is written.
    timer.restart();
    DrawDirect(sheet, dir.filePath("direct.pdf"), report->Report().DevicePageLayout(), design);
    direct.push_back(timer.nsecsElapsed() / 1e6);
  }
  // Each run overwrites the same two files, so the sizes and the page count come from the last
  // run.
  engineBytes = QFileInfo(dir.filePath("engine.pdf")).size();
  directBytes = QFileInfo(dir.filePath("direct.pdf")).size();
  const double e = Median(engine), d = Median(direct);
  std::printf("plan sheet, %d rows: %d pages, %lld bytes (direct %lld bytes)\n", rows, pages,
              static_cast<long long>(engineBytes), static_cast<long long>(directBytes));
  std::printf("  engine: prepare %.1f ms, prepare + PDF %.1f ms (median of %d)\n", Median(prepare),
              e, kRuns);
  std::printf("  QPdfWriter drawing directly: %.1f ms\n", d);
  std::printf("  ratio engine / direct: %.2f (goal <= 1.5)\n", e / d);
  return 0;
}
