// The band report engine: layouts read and written, pages prepared
// (heights, page breaks, repeated headers, page numbers, bands taller than
// the room left going on over the next pages), QR codes that decode.
#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include "report/report.h"
#include "report/textbox.h"

namespace {

// A4 with 38-unit margins: the content runs from 38 to 1122.5 - 38.
const QByteArray kLayout = R"({
  "format": "korvane-report", "version": 1,
  "page": {"size": "A4", "margins": {"left": 38, "top": 38, "right": 38, "bottom": 38}},
  "font": {"families": ["Noto Sans CJK SC", "微软雅黑"], "size": 13},
  "bands": [
    {"type": "reportTitle", "height": 50,
     "objects": [{"type": "text", "rect": [0, 0, 700, 50], "text": "[title]", "align": "center"}]},
    {"type": "pageHeader", "height": 30,
     "objects": [{"type": "text", "rect": [0, 0, 100, 30], "text": "序号", "frame": "ltrb"}]},
    {"type": "masterData", "height": 20,
     "objects": [{"type": "text", "name": "cell", "rect": [0, 0, 100, 20], "text": "[row]",
                  "frame": "lr", "stretch": true},
                 {"type": "text", "name": "note", "rect": [100, 0, 60, 20], "text": "[note]",
                  "wrap": true, "stretch": true, "frame": "r"}]},
    {"type": "summary", "height": 40,
     "objects": [{"type": "text", "name": "mmPlanNote", "rect": [0, 0, 700, 40], "text": "[memo]"}]},
    {"type": "pageFooter", "height": 24,
     "objects": [{"type": "text", "rect": [0, 0, 700, 24], "text": "第[PAGE#]页 共[TOTALPAGES]页"}]}
  ]})";

// Rows 0 … count-1 through the data-source callbacks.
struct Rows {
  explicit Rows(int rows) : count(rows) {}
  int count = 0;
  int at = 0;
  QHash<int, QString> notes;
  QString memo;
  TReportDataSource Source() {
    return {[this] { at = 0; }, [this] { ++at; }, [this] { return at >= count; }};
  }
};

std::vector<const TPreparedBand *> BandsOf(const TPreparedPage &page, TBandType type) {
  std::vector<const TPreparedBand *> bands;
  for (const TPreparedBand &band : page.bands)
    if (band.type == type) bands.push_back(&band);
  return bands;
}

const TPreparedObject *ObjectAt(const TPreparedPage &page, const QString &name, qreal top) {
  for (const TPreparedObject &object : page.objects)
    if (object.name == name && qFuzzyCompare(object.rect.top(), top)) return &object;
  return nullptr;
}

std::unique_ptr<TReport> MakeReport(Rows &rows) {
  auto report = std::make_unique<TReport>(TReportLayout::FromJson(kLayout));
  report->SetDataSource(rows.Source());
  report->SetGetValue([&rows](const QString &name) -> std::optional<QString> {
    if (name == "row") return QString::number(rows.at + 1);
    if (name == "note") return rows.notes.value(rows.at);
    if (name == "memo") return rows.memo;
    if (name == "title") return QStringLiteral("络筒生产计划单");
    return std::nullopt;
  });
  return report;
}

}  // namespace

class TestReport : public QObject {
  Q_OBJECT
 private slots:
  void pageBreaks_data();
  void pageBreaks();
  void beginBandChangesOneInstance();
  void wrappedTextStretchesTheRow();
  void wrappedTextStaysInsideItsBox();
  void tallBandsGoOnOverPages_data();
  void tallBandsGoOnOverPages();
  void layoutRoundTrip();
  void badLayouts_data();
  void badLayouts();
  void qrCodeDecodes();
};

// A4 is 842 pt = 1122.67 units high. Page 1: title 38…88, header 88…118,
// rows of 20 from 118; the footer starts at 1122.67 - 38 - 24 = 1060.67, so
// page 1 holds 47 rows (the 48th would end at 1078). Later pages: header
// 38…68, rows from 68: 49 rows. The 40-unit summary follows the last row.
void TestReport::pageBreaks_data() {
  QTest::addColumn<int>("rows");
  QTest::addColumn<QList<int>>("rowsPerPage");
  QTest::newRow("empty") << 0 << QList<int>{0};
  QTest::newRow("one page with the summary") << 44 << QList<int>{44};
  QTest::newRow("summary alone on page 2") << 47 << QList<int>{47, 0};
  QTest::newRow("row crossing the page end") << 48 << QList<int>{47, 1};
  QTest::newRow("three pages") << 47 + 49 + 3 << QList<int>{47, 49, 3};
}

void TestReport::pageBreaks() {
  QFETCH(int, rows);
  QFETCH(QList<int>, rowsPerPage);
  Rows data{rows};
  auto report = MakeReport(data);
  QVERIFY(report->PrepareReport());
  QCOMPARE(report->PageCount(), rowsPerPage.size());

  int row = 0;
  for (int p = 0; p < report->PageCount(); ++p) {
    const TPreparedPage &page = report->Pages()[size_t(p)];
    QCOMPARE(BandsOf(page, TBandType::ReportTitle).size(), p == 0 ? 1u : 0u);
    const auto headers = BandsOf(page, TBandType::PageHeader);
    QCOMPARE(headers.size(), 1u);
    QCOMPARE(headers[0]->rect.top(), 38.0);
    const auto masters = BandsOf(page, TBandType::MasterData);
    QCOMPARE(int(masters.size()), rowsPerPage[p]);
    qreal y = p == 0 ? 118 : 68;
    for (const TPreparedBand *band : masters) {
      QCOMPARE(band->row, row++);
      QCOMPARE(band->rect.top(), y);
      QCOMPARE(band->rect.height(), 20.0);
      QVERIFY(band->rect.bottom() <= 1060.67);
      y += 20;
    }
    const auto footers = BandsOf(page, TBandType::PageFooter);
    QCOMPARE(footers.size(), 1u);
    QCOMPARE(qRound(footers[0]->rect.top()), 1061);
    const QString pageText = QStringLiteral("第%1页 共%2页").arg(p + 1).arg(report->PageCount());
    QVERIFY(std::any_of(page.objects.begin(), page.objects.end(),
                        [&](const TPreparedObject &o) { return o.text == pageText; }));
  }
  // The summary follows the last row on the last page.
  const auto summary = BandsOf(report->Pages().back(), TBandType::Summary);
  QCOMPARE(summary.size(), 1u);
}

// The begin-band callback sets one instance's height and frames; the
// design stays as it was for the next rows.
void TestReport::beginBandChangesOneInstance() {
  Rows data{3};
  auto report = MakeReport(data);
  report->SetBeginBand([&data](TReportBand &band, qreal) {
    if (band.type != TBandType::MasterData || data.at != 1) return;
    band.height = 32;
    for (TReportObject &object : band.objects) {
      object.rect.setHeight(32);
      object.frame.bottom = true;
    }
  });
  QVERIFY(report->PrepareReport());
  const TPreparedPage &page = report->Pages()[0];
  const auto masters = BandsOf(page, TBandType::MasterData);
  QCOMPARE(masters[0]->rect.height(), 20.0);
  QCOMPARE(masters[1]->rect.height(), 32.0);
  QCOMPARE(masters[2]->rect.top(), masters[1]->rect.bottom());
  QCOMPARE(masters[2]->rect.height(), 20.0);
  QVERIFY(!ObjectAt(page, "cell", masters[0]->rect.top())->frame.bottom);
  QVERIFY(ObjectAt(page, "cell", masters[1]->rect.top())->frame.bottom);
  QVERIFY(!ObjectAt(page, "cell", masters[2]->rect.top())->frame.bottom);
  QVERIFY(!report->Layout().FindObject("cell")->frame.bottom);
}

// A note that wraps makes its row taller; the other stretching cell of
// the row reaches the same bottom, so the row keeps one bottom line. A
// taller memo object makes its band taller.
void TestReport::wrappedTextStretchesTheRow() {
  Rows data{2};
  data.notes[0] = QStringLiteral("自上次打印后计划有变动，请核对");
  auto report = MakeReport(data);
  report->Layout().FindObject("mmPlanNote")->rect.setHeight(102);
  QVERIFY(report->PrepareReport());
  const TPreparedPage &page = report->Pages()[0];
  const auto masters = BandsOf(page, TBandType::MasterData);
  const qreal top = masters[0]->rect.top();
  QVERIFY2(masters[0]->rect.height() > 40, qPrintable(QString::number(masters[0]->rect.height())));
  QCOMPARE(ObjectAt(page, "cell", top)->rect.bottom(), masters[0]->rect.bottom());
  QCOMPARE(ObjectAt(page, "note", top)->rect.bottom(), masters[0]->rect.bottom());
  QCOMPARE(masters[1]->rect.height(), 20.0);
  QCOMPARE(BandsOf(page, TBandType::Summary)[0]->rect.height(), 102.0);
}

// A remark memo of 100 lines after 10 rows, and a row whose note wraps
// onto some 40 lines after 40 rows: neither fits the room left, so each
// goes on over the next pages, cut between its lines. Every line shows
// once, inside its box and above the footer; a cut box is closed on both
// sides of the cut; a line drawn down the memo is cut with it.
void TestReport::tallBandsGoOnOverPages_data() {
  QTest::addColumn<int>("rows");
  QTest::addColumn<QString>("object");
  QTest::addColumn<QString>("text");
  QTest::addColumn<int>("pages");
  QStringList memo;
  for (int i = 1; i <= 100; ++i) memo.append(QStringLiteral("备注第%1行").arg(i));
  QTest::newRow("remark memo") << 10 << "mmPlanNote" << memo.join('\n') << 3;
  QTest::newRow("wrapped row") << 41 << "note" << QString(150, QChar(0x5B57)) << 2;
}

void TestReport::tallBandsGoOnOverPages() {
  QFETCH(int, rows);
  QFETCH(QString, object);
  QFETCH(QString, text);
  QFETCH(int, pages);
  const bool memo = object == "mmPlanNote";
  Rows data{rows};
  if (memo)
    data.memo = text;
  else
    data.notes[rows - 1] = text;
  auto report = MakeReport(data);
  TReportBand &summary = *report->Layout().Band(TBandType::Summary);
  TReportObject &note = summary.objects[0];
  note.rect.setHeight(memo ? 100 * 20 : 40);
  note.frame = {true, false, true, true, 1};
  TReportObject rule;  // drawn upwards
  rule.kind = TObjectKind::Line;
  rule.rect = QRectF(QPointF(710, note.rect.bottom()), QPointF(710, 0));
  summary.objects.push_back(rule);
  QVERIFY(report->PrepareReport());
  QCOMPARE(report->PageCount(), pages);

  const qreal footerTop = 1122.67 - 38 - 24;
  QStringList pieces;
  QList<TFrameSides> frames;
  qreal ruleLength = 0;
  for (const TPreparedPage &page : report->Pages()) {
    for (const TPreparedBand &band : page.bands)
      if (band.type != TBandType::PageFooter) QVERIFY(band.rect.bottom() <= footerTop + 0.01);
    for (const TPreparedObject &placed : page.objects) {
      if (placed.kind == TObjectKind::Line) ruleLength += placed.rect.normalized().height();
      for (const TTextLine &line : PlacedLines(placed))
        QVERIFY2(line.top >= placed.rect.top() - 0.5 && line.Bottom() <= placed.rect.bottom() + 0.5,
                 qPrintable(placed.text));
      if (placed.name != object || placed.text.isEmpty()) continue;
      pieces.append(placed.text);
      frames.append(placed.frame);
    }
  }
  QCOMPARE(pieces.size(), pages);
  QCOMPARE(pieces.join(memo ? QStringLiteral("\n") : QString()), text);
  const bool ownBottom = memo;  // the note's cell is framed right only
  for (int i = 0; i < frames.size(); ++i) {
    QCOMPARE(frames[i].top, i > 0);
    QCOMPARE(frames[i].bottom, i < frames.size() - 1 || ownBottom);
  }
  QCOMPARE(ruleLength, memo ? 2000.0 : 40.0);
}

void TestReport::layoutRoundTrip() {
  TReportLayout layout = TReportLayout::FromJson(kLayout);
  QImage picture(4, 3, QImage::Format_ARGB32);
  picture.fill(Qt::red);
  TReportObject logo;
  logo.kind = TObjectKind::Picture;
  logo.name = "logo";
  logo.rect = QRectF(1, 2, 3, 4);
  logo.picture = picture;
  layout.bands[0].objects.push_back(logo);
  QBuffer stream;
  stream.open(QIODevice::ReadWrite);
  layout.Save(stream);
  stream.seek(0);
  const TReportLayout again = TReportLayout::Load(stream);
  QCOMPARE(again.ToJson(), layout.ToJson());
  const TReportObject &note = again.bands[2].objects[1];
  QCOMPARE(note.rect, QRectF(100, 0, 60, 20));
  QVERIFY(note.wordWrap && note.stretch);
  QCOMPARE(note.frame, (TFrameSides{false, false, true, false, 1}));
  QCOMPARE(note.font.families, QStringList({"Noto Sans CJK SC", "微软雅黑"}));
  QCOMPARE(note.font.pixelSize, 13.0);
  QCOMPARE(again.bands[0].objects.back().picture.pixelColor(0, 0), QColor(Qt::red));
}

void TestReport::badLayouts_data() {
  QTest::addColumn<QByteArray>("json");
  QTest::addColumn<QString>("reason");
  QTest::newRow("not json") << QByteArray("PK\3\4 binary") << "报表格式错误";
  QTest::newRow("foreign format") << QByteArray(R"({"format": "lrf"})") << "不是报表布局";
  QTest::newRow("newer version") << QByteArray(R"({"format": "korvane-report", "version": 9})")
                                 << "版本 9";
  QTest::newRow("unknown band")
      << QByteArray(R"({"format": "korvane-report", "version": 1, "bands": [{"type": "x"}]})")
      << "第1个区 的 type \"x\"";
  QTest::newRow("bad frame")
      << QByteArray(R"({"format": "korvane-report", "version": 1, "bands": [{"type": "summary",
           "objects": [{"type": "text", "rect": [0,0,1,1], "frame": "lx"}]}]})")
      << "frame \"lx\"";
  QTest::newRow("short rect")
      << QByteArray(R"({"format": "korvane-report", "version": 1, "bands": [{"type": "summary",
           "objects": [{"type": "qrcode", "rect": [0,0,1]}]}]})")
      << "rect";
}

void TestReport::badLayouts() {
  QFETCH(QByteArray, json);
  QFETCH(QString, reason);
  try {
    TReportLayout::FromJson(json);
    QFAIL("no error");
  } catch (const EReportFormat &e) {
    QVERIFY2(e.Message().contains(reason), qPrintable(e.Message()));
  }
}

// Rendered at 150 dpi with modules of 0.6 mm, the code reads back.
// A note with few break opportunities, wider than its cell, breaks inside
// a word where it must: all of its text shows inside the cell (as much ink
// as the text drawn on one line), none is cut off at the frame.
void TestReport::wrappedTextStaysInsideItsBox() {
  Rows data{1};
  const QString note = QStringLiteral("M251200220(上层),M251200220(下层)");
  data.notes[0] = note;
  auto report = MakeReport(data);
  QVERIFY(report->PrepareReport());
  const TPreparedPage &page = report->Pages()[0];
  const TPreparedBand &row = *BandsOf(page, TBandType::MasterData)[0];
  const QRect cell = ObjectAt(page, "note", row.rect.top())->rect.toAlignedRect();
  const auto ink = [](const QImage &image, const QRect &area) {
    int dark = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
      for (int x = area.left(); x <= area.right(); ++x) dark += qGray(image.pixel(x, y)) < 128;
    return dark;
  };
  // At 96 dpi one unit is one pixel.
  QImage sheet(794, 1123, QImage::Format_RGB32);
  sheet.fill(Qt::white);
  {
    QPainter painter(&sheet);
    report->RenderPage(0, painter, QRectF(0, 0, 794, 1123));
  }
  QImage line(600, 60, QImage::Format_RGB32);
  line.fill(Qt::white);
  {
    QPainter painter(&line);
    painter.setFont(report->Layout().FindObject("note")->font.ToQFont());
    painter.drawText(QRectF(10, 10, 580, 40), Qt::AlignLeft | Qt::AlignVCenter, note);
  }
  const int shown = ink(sheet, cell.adjusted(2, 1, -2, -1));  // inside the frame lines
  const int whole = ink(line, line.rect());
  QVERIFY2(shown > 0.9 * whole, qPrintable(QStringLiteral("%1 of %2").arg(shown).arg(whole)));
}

void TestReport::qrCodeDecodes() {
  const QString text = QStringLiteral("络筒生产计划单\n2026-12-16\n版本 3\n第2次打印\n络筒车间");
  const TQrCode code = TQrCode::Encode(text);
  QVERIFY(!code.IsNull());
  const qreal mm = 150 / 25.4;
  const int side = qRound((code.Size() + 2 * TQrCode::kQuietZone) * 0.6 * mm);
  QImage image(side + 40, side + 40, QImage::Format_RGB32);
  image.fill(Qt::white);
  {
    QPainter painter(&image);
    code.Paint(painter, QRectF(20, 20, side, side));
  }
  QTemporaryDir dir;
  const QString png = dir.filePath("qr.png");
  QVERIFY(image.save(png));
  const QString zbar = QStandardPaths::findExecutable("zbarimg");
  QVERIFY2(!zbar.isEmpty(), "zbarimg (zbar-tools) is needed");
  QProcess process;
  process.start(zbar, {"--quiet", "--raw", "-Sbinary", png});
  QVERIFY(process.waitForFinished(30000));
  QString decoded = QString::fromUtf8(process.readAllStandardOutput());
  if (decoded.endsWith(QLatin1Char('\n'))) decoded.chop(1);
  QCOMPARE(decoded, text);
}

QTEST_MAIN(TestReport)
#include "tst_report.moc"
