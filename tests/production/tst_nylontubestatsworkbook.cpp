// The tube statistics as .xlsx, read back from the archive: texts and
// numbers where the grid has them, blank untouched cells, bold totals, grey
// neighbour-month days, frozen panes, hidden day columns with "只看合计数",
// and the message when the file cannot be written.
#include <sys/resource.h>
#include <zip.h>

#include <csignal>

#include <QXmlStreamReader>
#include <QtTest>

#include "production/nylontubestats.h"
#include "production/nylontubestatsworkbook.h"

namespace {

QByteArray ZipEntry(const QString &archive, const char *name) {
  int error = 0;
  zip_t *zip = zip_open(QFile::encodeName(archive).constData(), ZIP_RDONLY, &error);
  if (!zip) return {};
  QByteArray data;
  zip_stat_t stat;
  if (zip_stat(zip, name, 0, &stat) == 0) {
    zip_file_t *file = zip_fopen(zip, name, 0);
    data.resize(qsizetype(stat.size));
    zip_fread(file, data.data(), stat.size);
    zip_fclose(file);
  }
  zip_close(zip);
  return data;
}

struct TCell {
  QString value;
  bool text = false;
  int style = 0;
};

// What the test reads of the one sheet.
struct TSheet {
  QMap<QString, TCell> cells;  // by reference "B2"
  QList<int> hiddenColumns;    // numbered from 1
  QString pane;                // "xSplit,ySplit,state"
  QList<bool> boldStyles;      // per cell style index
  QList<bool> greyStyles;

  QString Text(const QString &ref) const { return cells.value(ref).value; }
  bool Bold(const QString &ref) const { return boldStyles.value(cells.value(ref).style); }
  bool Grey(const QString &ref) const { return greyStyles.value(cells.value(ref).style); }
};

void ReadStyles(const QByteArray &xml, TSheet &sheet) {
  QList<bool> boldFonts;
  QList<bool> greyFonts;
  QXmlStreamReader r(xml);
  bool inXfs = false;
  while (!r.atEnd()) {
    r.readNext();
    if (r.isStartElement() && r.name() == u"font") {
      boldFonts.append(false);
      greyFonts.append(false);
    } else if (r.isStartElement() && r.name() == u"b" && !boldFonts.isEmpty()) {
      boldFonts.last() = true;
    } else if (r.isStartElement() && r.name() == u"color" && !greyFonts.isEmpty() &&
               r.attributes().value("rgb") == u"FFA0A0A0") {
      greyFonts.last() = true;
    } else if (r.name() == u"cellXfs") {
      inXfs = r.isStartElement();
    } else if (inXfs && r.isStartElement() && r.name() == u"xf") {
      const int font = r.attributes().value("fontId").toInt();
      sheet.boldStyles.append(boldFonts.value(font));
      sheet.greyStyles.append(greyFonts.value(font));
    }
  }
}

TSheet ReadSheet(const QString &path) {
  TSheet sheet;
  QStringList strings;
  QXmlStreamReader s(ZipEntry(path, "xl/sharedStrings.xml"));
  while (!s.atEnd())
    if (s.readNext() == QXmlStreamReader::StartElement && s.name() == u"t")
      strings.append(s.readElementText());
  ReadStyles(ZipEntry(path, "xl/styles.xml"), sheet);

  QXmlStreamReader r(ZipEntry(path, "xl/worksheets/sheet1.xml"));
  QString ref;
  while (!r.atEnd()) {
    if (r.readNext() != QXmlStreamReader::StartElement) continue;
    const QXmlStreamAttributes a = r.attributes();
    if (r.name() == u"col" && a.value("hidden") == u"1") {
      for (int c = a.value("min").toInt(); c <= a.value("max").toInt(); ++c)
        sheet.hiddenColumns.append(c);
    } else if (r.name() == u"pane") {
      sheet.pane = QStringList({a.value("xSplit").toString(), a.value("ySplit").toString(),
                                a.value("state").toString()})
                       .join(',');
    } else if (r.name() == u"c") {
      ref = a.value("r").toString();
      sheet.cells[ref].text = a.value("t") == u"s";
      sheet.cells[ref].style = a.value("s").toInt();
    } else if (r.name() == u"v") {
      TCell &cell = sheet.cells[ref];
      const QString v = r.readElementText();
      cell.value = cell.text ? strings.value(v.toInt()) : v;
    }
  }
  return sheet;
}

// May 2024 (Wednesday to Friday): columns B … AP; B = 04-29, D = 05-01,
// I = week 1, AN = 06-02, AO = week 5, AP = the month.
TNylonTubeStats MayStats() {
  TNylonTubeStats stats(QDate(2024, 5, 1));
  stats.Add(QStringLiteral("9管"), QDate(2024, 4, 29), 240);
  stats.Add(QStringLiteral("9管"), QDate(2024, 5, 1), 360);
  stats.Add(QStringLiteral("10管"), QDate(2024, 5, 1), 1240);
  stats.Add(QStringLiteral("10管"), QDate(2024, 6, 2), 120);
  return stats;
}

QByteArray ReadAll(const QString &path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Files may grow to limit bytes while it lives: a write beyond fails as on
// a full disk (EFBIG, its signal ignored).
class TFileSizeLimit {
 public:
  explicit TFileSizeLimit(rlim_t limit) {
    getrlimit(RLIMIT_FSIZE, &m_old);
    m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = m_old;
    small.rlim_cur = limit;
    setrlimit(RLIMIT_FSIZE, &small);
  }
  ~TFileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &m_old);
    std::signal(SIGXFSZ, m_oldHandler);
  }

 private:
  rlimit m_old{};
  void (*m_oldHandler)(int) = nullptr;
};

}  // namespace

class TestNylonTubeStatsWorkbook : public QObject {
  Q_OBJECT
 private slots:
  void grid() {
    QTemporaryDir dir;
    const QString path = dir.filePath(TNylonTubeStatsWorkbook::DefaultFileName(QDate(2024, 5, 1)));
    QVERIFY(path.endsWith(QStringLiteral("铝管需求汇总_2024-05.xlsx")));
    QCOMPARE(TNylonTubeStatsWorkbook::Save(MayStats(), false, path), QString());
    const TSheet sheet = ReadSheet(path);

    QCOMPARE(sheet.Text("A1"), QStringLiteral("铝管\n规格"));
    QCOMPARE(sheet.Text("B1"), QStringLiteral("29日\n周一"));
    QCOMPARE(sheet.Text("I1"), QStringLiteral("第1周\n合计"));
    QCOMPARE(sheet.Text("AP1"), QStringLiteral("全月合计"));
    QVERIFY(!ZipEntry(path, "xl/sharedStrings.xml").contains("_x000D_"));
    // Rows in label order, numbers as numbers, untouched cells absent.
    QCOMPARE(sheet.Text("A2"), QStringLiteral("10管"));
    QCOMPARE(sheet.Text("D2"), QStringLiteral("1240"));
    QVERIFY(!sheet.cells["D2"].text);
    QVERIFY(!sheet.cells.contains("B2"));
    QCOMPARE(sheet.Text("AN2"), QStringLiteral("120"));
    QCOMPARE(sheet.Text("AO2"), QStringLiteral("120"));
    QCOMPARE(sheet.Text("AP2"), QStringLiteral("1240"));
    QCOMPARE(sheet.Text("A3"), QStringLiteral("9管"));
    QCOMPARE(sheet.Text("I3"), QStringLiteral("600"));
    QCOMPARE(sheet.Text("A4"), QStringLiteral("合计"));
    QCOMPARE(sheet.Text("I4"), QStringLiteral("1840"));
    QCOMPARE(sheet.Text("AP4"), QStringLiteral("1600"));
    // Look: totals bold, neighbour-month days grey, in-month days plain.
    QVERIFY(sheet.Bold("I3") && sheet.Bold("AP2") && sheet.Bold("D4") && sheet.Bold("I1"));
    QVERIFY(sheet.Grey("B3") && sheet.Grey("B1") && !sheet.Bold("B3"));
    QVERIFY(!sheet.Bold("D2") && !sheet.Grey("D2"));
    QCOMPARE(sheet.pane, QStringLiteral("1,1,frozen"));
    QVERIFY(sheet.hiddenColumns.isEmpty());
  }

  // Only the day columns are hidden (columns are numbered from 1 here); the
  // numbers stay in the file.
  void sumOnlyHidesDays() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("sum.xlsx"));
    QCOMPARE(TNylonTubeStatsWorkbook::Save(MayStats(), true, path), QString());
    const TSheet sheet = ReadSheet(path);
    QCOMPARE(sheet.hiddenColumns.size(), 35);
    QCOMPARE(sheet.hiddenColumns.first(), 2);
    QVERIFY(!sheet.hiddenColumns.contains(9));   // week 1
    QVERIFY(!sheet.hiddenColumns.contains(42));  // the month
    QCOMPARE(sheet.Text("D2"), QStringLiteral("1240"));
  }

  void unwritableFileNamesFileAndReason() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("missing/铝管需求汇总_2024-05.xlsx"));
    const QString message = TNylonTubeStatsWorkbook::Save(MayStats(), false, path);
    QVERIFY2(message.startsWith(QStringLiteral("无法保存文件“%1”：").arg(path)),
             qPrintable(message));
    QVERIFY(message.size() > path.size() + 10);  // a reason follows
    QVERIFY(!QFile::exists(path));
  }

  // A write that fails halfway (the disk full) leaves the target as it was:
  // absent, or the previous export whole; and no temporary file behind.
  void failedWriteLeavesTargetAlone_data() {
    QTest::addColumn<bool>("previousExport");
    QTest::newRow("new file") << false;
    QTest::newRow("previous export") << true;
  }
  void failedWriteLeavesTargetAlone() {
    QFETCH(bool, previousExport);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("stats.xlsx"));
    if (previousExport) QCOMPARE(TNylonTubeStatsWorkbook::Save(MayStats(), false, path), QString());
    const QByteArray before = ReadAll(path);
    QString message;
    {
      const TFileSizeLimit limit(1024);
      message = TNylonTubeStatsWorkbook::Save(MayStats(), true, path);
    }
    QVERIFY2(message.startsWith(QStringLiteral("无法保存文件“%1”：").arg(path)),
             qPrintable(message));
    QCOMPARE(QFile::exists(path), previousExport);
    QCOMPARE(ReadAll(path), before);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), previousExport ? 1 : 0);
  }

};

QTEST_GUILESS_MAIN(TestNylonTubeStatsWorkbook)
#include "tst_nylontubestatsworkbook.moc"
