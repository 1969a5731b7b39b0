// The winding plan's sheets: the plan sheet's lines and variables, the
// tube sheet's row heights and gap borders, the remark height and a remark
// running over pages, the layout refresh from template/, the recorded
// print as one unit (two terminals at once included), and the PDF of
// korvane-cli read back through pdftotext and zbarimg.
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>
#include <atomic>
#include <thread>

#include "core/appclock.h"
#include "data/dm.h"
#include "data/productiondata.h"
#include "production/bfplan.h"
#include "production/bfplanrows.h"
#include "production/ltplan.h"
#include "production/machines.h"
#include "production/planprint.h"
#include "production/plansheets.h"
#include "production/reporttemplate.h"
#include "production/tst_bfplanfixture.h"
#include "report/sheetreport.h"
#include "support/apptest.h"

namespace {

const QString kWorkshop = QStringLiteral("总部\\络筒车间");
const QString kDept = QStringLiteral("一车间");

QString SourceTemplate(const QString &base) {
  return TestDatabase::SourceDir() + QStringLiteral("/template/") + base + QStringLiteral(".krep");
}

// Five machines, each running its own single-nylon card on both layers:
// five winding plan rows. BF106 runs a card whose S and Z yarns carry
// different flags on its two layers; BF107 has no current card.
void PlanDay(PlanFixture &f) {
  f.Shifts();
  for (int i = 1; i <= 5; ++i)
    f.Card(i, QStringLiteral("C%1").arg(i),
           CardJson(QStringLiteral("N%1").arg(i * 10), QStringLiteral("红"), QString(), QString(),
                    "6"));
  f.Card(6, "C6", CardJson("N70", "蓝", "N71", "绿", "8"));
  for (int m = 101; m <= 107; ++m) f.Machine(m, 240);
  f.Plan();
  BFMachines().Load();
  for (int i = 1; i <= 5; ++i) f.Detail(100 + i, i, 1, 1, 7, 2, f.At(9 + i), i);
  f.Detail(106, 6, 1, 2, 7, 1, f.At(15), 6);
  f.Detail(107, 1, 1, 1, 14, 1, f.At(16));
}

struct Plans {
  std::unique_ptr<TBFPlan> bf;
  std::unique_ptr<TLTPlan> lt;
  std::unique_ptr<TBFPlanRows> bfRows;

  explicit Plans(PlanFixture &f) {
    bf = std::make_unique<TBFPlan>(f.date, f.Sink());
    lt = std::make_unique<TLTPlan>(f.date, kWorkshop, f.Sink());
    bfRows = std::make_unique<TBFPlanRows>(*bf, false);
  }
  TPlanSheet Sheet() const { return TPlanSheet::FromPlans(*bf, *lt, *bfRows, kDept, kWorkshop); }
  // The sheet with every shift's leader and head count filled in.
  TPlanSheet AttendedSheet() const {
    TPlanSheet sheet = Sheet();
    sheet.leaders = {"张三", "李四", "王五", "张三", "李四"};
    sheet.headCounts = {"1", "2", "3", "4", "5"};
    return sheet;
  }
};

std::vector<const TPreparedBand *> DataBands(const TReport &report) {
  std::vector<const TPreparedBand *> bands;
  for (const TPreparedPage &page : report.Pages())
    for (const TPreparedBand &band : page.bands)
      if (band.type == TBandType::MasterData) bands.push_back(&band);
  return bands;
}

const TPreparedObject *Named(const TReport &report, const QString &name, qreal top) {
  for (const TPreparedPage &page : report.Pages())
    for (const TPreparedObject &object : page.objects)
      if (object.name == name && qAbs(object.rect.top() - top) < 0.01) return &object;
  return nullptr;
}

QString Run(const QString &program, const QStringList &arguments) {
  QProcess process;
  process.start(program, arguments);
  if (!process.waitForFinished(60000) || process.exitCode() != 0)
    return QStringLiteral("FAILED: ") + QString::fromUtf8(process.readAllStandardError());
  return QString::fromUtf8(process.readAllStandardOutput());
}

// What pdftotext extracts from our PDFs. Qt's PDF writer maps a glyph back
// to the lowest code point that shows it, and the CJK fonts share glyphs
// between the Kangxi radicals and the ideographs (⽣ and 生): compatibility
// normalisation gives the ideographs back.
QString PdfText(const QString &pdf) {
  return Run("pdftotext", {"-layout", pdf, "-"}).normalized(QString::NormalizationForm_KC);
}

int Count(const PlanFixture &f, const QString &sql) { return f.db.QueryApp(sql).toInt(); }

// A word of a PDF page as pdftotext -bbox gives it, in points from the
// page's top.
struct PdfWord {
  int page = 0;
  qreal top = 0;
  qreal bottom = 0;
  QString text;
};

std::vector<PdfWord> PdfWords(const QString &pdf) {
  const QString html = Run("pdftotext", {"-bbox", pdf, "-"});
  static const QRegularExpression tag(
      QStringLiteral("<page |<word xMin=\"[\\d.]+\" yMin=\"([\\d.]+)\" xMax=\"[\\d.]+\" "
                     "yMax=\"([\\d.]+)\">([^<]*)</word>"));
  std::vector<PdfWord> words;
  int page = 0;
  for (auto it = tag.globalMatch(html); it.hasNext();) {
    const QRegularExpressionMatch match = it.next();
    if (match.captured(0) == QStringLiteral("<page ")) {
      ++page;
      continue;
    }
    words.push_back({page, match.captured(1).toDouble(), match.captured(2).toDouble(),
                     match.captured(3).normalized(QString::NormalizationForm_KC)});
  }
  return words;
}

}  // namespace

class TestSheets : public QObject {
  Q_OBJECT
 private slots:
  void initTestCase() { UsePrivateDataFolder(); }
  void cleanup() {
    SetClockForTests(nullptr);
    FreeProductionData();
  }

  // 5 plan rows and 3 blank ones: 8 data lines numbered "  1" … "  8",
  // the row variables empty on lines 6 … 8; an edited note is printed.
  void planSheetLines() {
    PlanFixture f;
    PlanDay(f);
    Plans plans(f);
    TPlanSheet sheet = plans.Sheet();
    QCOMPARE(sheet.rows.size(), 5u);
    sheet.extraBlankRows = 3;
    sheet.rows[1].cells[lcNote] = QStringLiteral("改过的备注");
    QCOMPARE(sheet.DataLines(), 8);
    QCOMPARE(sheet.Value("row_no", 0), QStringLiteral("  1"));
    QCOMPARE(sheet.Value("row_no", 7), QStringLiteral("  8"));
    QCOMPARE(sheet.Value("nylon", 0), QStringLiteral("N10*S捻"));
    QCOMPARE(sheet.Value("note", 1), QStringLiteral("改过的备注"));
    QCOMPARE(sheet.Value("plan_total_tubes", 0), QStringLiteral("240"));
    for (const char *name : {"nylon", "tube_spec", "cy", "plan_tubes_3", "note"})
      QCOMPARE(sheet.Value(name, 5), QString());
    QCOMPARE(sheet.Value("title", 0), QStringLiteral("2024年05月09日～10日一车间络筒生产计划"));
    QCOMPARE(sheet.Value("plan_day", 0), QStringLiteral("10"));
    QCOMPARE(sheet.Value("plan_day_prev", 0), QStringLiteral("9"));
    QCOMPARE(sheet.Value("print_num", 0), QStringLiteral("1"));
    QCOMPARE(sheet.Value("sum_plan_total_tubes", 0), QStringLiteral("1,200"));
    QCOMPARE(sheet.Value("unknown", 0), std::nullopt);

    auto report = TSheetReport::ForPlan(sheet, TReportLayout::LoadFile(SourceTemplate("lt_plan")));
    QVERIFY(report->Prepare());
    QCOMPARE(DataBands(report->Report()).size(), 8u);
    QCOMPARE(report->Report().PageCount(), 1);
  }

  // The remark memo keeps its 68 units up to 4 lines; 6 lines of the 13 px
  // font make it 6 × 17 = 102, and what is under it moves down.
  void planNoteHeight_data() {
    QTest::addColumn<int>("lines");
    QTest::addColumn<qreal>("height");
    QTest::newRow("4 lines") << 4 << 68.0;
    QTest::newRow("6 lines") << 6 << 102.0;
  }
  void planNoteHeight() {
    QFETCH(int, lines);
    QFETCH(qreal, height);
    TPlanSheet sheet;
    for (int i = 0; i < lines; ++i) sheet.remarkLines.append(QStringLiteral("第%1行").arg(i));
    auto report = TSheetReport::ForPlan(sheet, TReportLayout::LoadFile(SourceTemplate("lt_plan")));
    const TReportBand &summary = *report->Report().Layout().Band(TBandType::Summary);
    const QRectF note = report->Report().Layout().FindObject("mmPlanNote")->rect;
    QCOMPARE(note.height(), height);
    // The signature line keeps its designed distance under the remark.
    QCOMPARE(summary.objects.back().rect.top(), note.bottom() + 14);
    QVERIFY(report->Prepare());
    QVERIFY(sheet.Value("plan_note", 0)->endsWith(QStringLiteral("第%1行\n").arg(lines - 1)));
  }

  // 100 remark lines run over more pages: in the PDF every line shows once,
  // above its page's footer, and the signature line comes after the last.
  void longRemarkGoesOnOverPages() {
    PlanFixture f;
    PlanDay(f);
    Plans plans(f);
    TPlanSheet sheet = plans.Sheet();
    for (int i = 1; i <= 100; ++i) sheet.remarkLines.append(QStringLiteral("备注第%1行").arg(i));
    auto report = TSheetReport::ForPlan(sheet, TReportLayout::LoadFile(SourceTemplate("lt_plan")));
    QVERIFY(report->Prepare());
    const int pages = report->Report().PageCount();
    QVERIFY(pages > 1);
    QTemporaryDir dir;
    const QString pdf = dir.filePath("plan.pdf");
    QVERIFY(report->Report().WritePdf(pdf));

    const std::vector<PdfWord> words = PdfWords(pdf);
    QHash<int, qreal> footerTop;  // page → top of "第n页"
    for (const PdfWord &word : words)
      if (word.text == QStringLiteral("第%1页").arg(word.page)) footerTop[word.page] = word.top;
    QCOMPARE(footerTop.size(), pages);
    static const QRegularExpression remark(QStringLiteral("^备注第(\\d+)行$"));
    QList<int> printed;
    PdfWord last;
    for (const PdfWord &word : words) {
      const QRegularExpressionMatch match = remark.match(word.text);
      if (!match.hasMatch()) continue;
      printed.append(match.captured(1).toInt());
      QVERIFY2(word.bottom <= footerTop[word.page], qPrintable(word.text));
      last = word;
    }
    QCOMPARE(printed.size(), 100);
    for (int i = 0; i < 100; ++i) QCOMPARE(printed[i], i + 1);
    const auto signature = std::find_if(words.begin(), words.end(), [](const PdfWord &word) {
      return word.text.startsWith(QStringLiteral("制表"));
    });
    QVERIFY(signature != words.end());
    QVERIFY(signature->page > last.page ||
            (signature->page == last.page && signature->top >= last.bottom));
  }

  // Two different planned flags: 32 units; one flag on each side: 18; no
  // current card: one line, 18. "mmGap" is framed left and right, and at
  // the bottom on the last row only. Machine numbers lose their "BF".
  void tubeSheetRows() {
    PlanFixture f;
    PlanDay(f);
    Plans plans(f);
    const TTubeSheet sheet = TTubeSheet::FromRows(*plans.bf, *plans.bfRows, kDept);
    QCOMPARE(sheet.DataLines(), 7);
    QStringList machines;
    QList<qreal> heights;
    for (int line = 0; line < sheet.DataLines(); ++line) {
      machines.append(*sheet.Value("machine_num", line));
      heights.append(sheet.LineHeight(line));
    }
    // Rows that need tubes first (plan order), then the others.
    QCOMPARE(machines, QStringList({"101", "102", "103", "104", "105", "106", "107"}));
    QCOMPARE(heights, QList<qreal>({18, 18, 18, 18, 18, 32, 18}));
    QCOMPARE(sheet.Value("plan_tube_flag", 5), QStringLiteral("蓝\r\n绿"));
    QCOMPARE(sheet.Value("plan_num_of_tubes", 5), QStringLiteral("120\r\n120"));
    QCOMPARE(sheet.Value("return_cy_no", 6), QString());
    QCOMPARE(sheet.Value("title", 0), QStringLiteral("2024年05月10日一车间铝管领用/退回单"));

    auto report =
        TSheetReport::ForTubes(sheet, TReportLayout::LoadFile(SourceTemplate("nylon_tubes_swap")));
    QVERIFY(report->Prepare());
    const auto bands = DataBands(report->Report());
    QCOMPARE(bands.size(), 7u);
    for (size_t i = 0; i < bands.size(); ++i) {
      QCOMPARE(bands[i]->rect.height(), heights[int(i)]);
      const TPreparedObject *gap = Named(report->Report(), "mmGap", bands[i]->rect.top());
      QVERIFY(gap);
      QVERIFY(gap->frame.left && gap->frame.right);
      QCOMPARE(gap->frame.bottom, i == bands.size() - 1);
      QCOMPARE(gap->rect.height(), heights[int(i)]);
    }
  }

  // Which layout is used, and what the table holds afterwards.
  void layoutRefresh() {
    PlanFixture f;
    QTemporaryDir dir;
    const QString file = dir.filePath("lt_plan.krep");
    const QString name = TPlanSheet::kTemplateName;
    const QByteArray design = [] {
      QFile source(SourceTemplate("lt_plan"));
      source.open(QIODevice::ReadOnly);
      return source.readAll();
    }();
    auto writeFile = [&](const QDateTime &time) {
      QFile out(file);
      QVERIFY(out.open(QIODevice::WriteOnly));
      out.write(design);
      out.flush();  // closing must not write, or it would set the time again
      out.setFileTime(time, QFileDevice::FileModificationTime);
    };
    auto stored = [&] {
      return f.db.QueryApp(QStringLiteral("select concat(fext, ':', ftime) from templates where "
                                          "tname='%1'")
                               .arg(name));
    };

    // No stored copy, no file.
    try {
      LoadSheetLayout(name, file);
      QFAIL("no error");
    } catch (const EKorvaneError &e) {
      QCOMPARE(e.Message(), QStringLiteral("没有打印模板: 络筒生产计划单"));
    }
    // The file is read and stored with its time in Unix seconds.
    const QDateTime first = QDateTime::fromSecsSinceEpoch(1700000000);
    writeFile(first);
    QVERIFY(LoadSheetLayout(name, file).FindObject("mmPlanNote"));
    QCOMPARE(stored(), QStringLiteral("krep:1700000000"));
    // Deleted file: the stored copy prints.
    QVERIFY(QFile::remove(file));
    QVERIFY(LoadSheetLayout(name, file).FindObject("mmPlanNote"));
    // An older file leaves the stored copy; a newer one replaces it.
    writeFile(first.addSecs(-60));
    LoadSheetLayout(name, file);
    QCOMPARE(stored(), QStringLiteral("krep:1700000000"));
    writeFile(first.addSecs(60));
    LoadSheetLayout(name, file);
    QCOMPARE(stored(), QStringLiteral("krep:1700000060"));
    // A foreign stored copy (an older site's layout) and an unreadable one
    // are replaced from the file even when the file is older.
    for (const char *update : {"update templates set fext='lrf', ftime=1900000000",
                               "update templates set tfile='<xml/>', ftime=1900000000"}) {
      f.db.ExecApp(QString::fromLatin1(update));
      QVERIFY(LoadSheetLayout(name, file).FindObject("mmPlanNote"));
      QCOMPARE(stored(), QStringLiteral("krep:1700000060"));
      QCOMPARE(TReportTemplate(name).GetContent().readAll(), design);
    }
    // A foreign copy and no file: nothing to print with.
    f.db.ExecApp("update templates set fext='lrf'");
    QVERIFY(QFile::remove(file));
    QVERIFY_THROWS_EXCEPTION(EKorvaneError, LoadSheetLayout(name, file));
  }

  // First print: the sheet says 1, the rows store 0, the plan is marked and
  // the head counts stored (blanks around "12" ignored). A second print
  // replaces the rows of the same date, title and version and says 2. Each
  // sheet gives the time it went to the printer, not the time the preview
  // opened.
  void printsAreRecorded() {
    PlanFixture f;
    PlanDay(f);
    Plans plans(f);
    QDateTime clock(f.date, QTime(8, 0));
    SetClockForTests([&clock] { return clock; });
    TPlanSheet sheet = plans.Sheet();
    sheet.leaders = {"张三", "李四", "王五", "张三", "李四"};
    sheet.headCounts = {" 12 ", "8", "7", "6", "5"};
    sheet.remarkLines = {"注意一", "注意二"};
    QList<int> spooled;
    QStringList times;
    auto spool = [&](const TPlanSheet &s) {
      spooled.append(s.printNum);
      times.append(*s.Value("print_time", 0));
      return true;
    };
    clock = clock.addSecs(7 * 60);
    QVERIFY(TPlanPrint(*plans.bf, *plans.lt, kWorkshop).Run(sheet, spool));
    QCOMPARE(sheet.QrText().split('\n').value(3), QStringLiteral("打印:1"));
    QCOMPARE(plans.bf->PrintNum(), 1);
    QVERIFY(plans.bf->Printed());
    QCOMPARE(Count(f, "select count(*) from printed_lt_plan where print_num=0"), 6);
    QCOMPARE(f.db.QueryApp("select concat(row_ord, ':', replace(replace(note, '\\r', 'CR'), "
                           "'\\n', 'LF')) from printed_lt_plan where nylon='备注'"),
             QStringLiteral("6:注意一CRLF注意二"));
    QCOMPARE(Count(f, "select max(has_printed) from bf_plan_from_erp"), 1);
    QCOMPARE(f.db.QueryApp("select group_concat(concat(att_shift, work_group, plan_nop) order by "
                           "att_shift) from attendance_master"),
             QStringLiteral("0张三12,1李四8,2王五7,3张三6,4李四5"));
    QVERIFY(plans.lt->Attendances().At(0)->AttId > 0);

    clock = clock.addSecs(60 * 60);
    QVERIFY(TPlanPrint(*plans.bf, *plans.lt, kWorkshop).Run(sheet, spool));
    QCOMPARE(spooled, QList<int>({1, 2}));
    QCOMPARE(times, QStringList({"2024-05-10 08:07", "2024-05-10 09:07"}));
    QCOMPARE(Count(f, "select count(*) from printed_lt_plan"), 6);
    QCOMPARE(Count(f, "select min(print_num) from printed_lt_plan"), 1);
    QCOMPARE(Count(f, "select count(*) from attendance_master"), 5);
  }

  // Two terminals that loaded the plan before either printed get 1 and 2:
  // the second starts while the first holds the date, waits for its commit
  // and reads the count it left.
  void twoTerminalsGetDifferentNumbers() {
    PlanFixture f;
    PlanDay(f);
    Plans first(f), second(f);
    TPlanSheet a = first.Sheet(), b = second.Sheet();
    auto spool = [](const TPlanSheet &) { return true; };
    std::thread other;
    std::atomic<bool> otherDone = false;
    QString otherError;
    bool waited = false;
    auto spoolWhileTheOtherStarts = [&](const TPlanSheet &) {
      other = std::thread([&] {
        try {
          TPlanPrint(*second.bf, *second.lt, kWorkshop).Run(b, spool);
        } catch (const EKorvaneError &e) {
          otherError = e.Message();
        }
        fmDM().CloseThreadConnections();
        otherDone = true;
      });
      waited = QTest::qWaitFor(
                   [&] {
                     return otherDone || Count(f,
                                               "select count(*) from information_schema.innodb_trx "
                                               "where trx_state='LOCK WAIT'") > 0;
                   },
                   30000) &&
               !otherDone;
      return true;
    };
    QVERIFY(TPlanPrint(*first.bf, *first.lt, kWorkshop).Run(a, spoolWhileTheOtherStarts));
    other.join();
    QVERIFY2(otherError.isEmpty(), qPrintable(otherError));
    QVERIFY2(waited, "the second print did not wait for the first");
    QCOMPARE(a.printNum, 1);
    QCOMPARE(b.printNum, 2);
    QCOMPARE(Count(f, "select max(has_printed) from bf_plan_from_erp"), 2);
  }

  // The sheet is out when the record meets a deadlock (here the first
  // insert of rows, once; a MyISAM counter survives the rollback): the
  // record is made again in a new transaction, once, with the number
  // printed on the sheet.
  void recordMadeAgainAfterADeadlock() {
    PlanFixture f;
    PlanDay(f);
    f.db.ExecApp(
        "create table deadlock_once (n int) engine=MyISAM; insert into deadlock_once values (0);\n"
        "DELIMITER //\ncreate trigger tr_deadlock_once before insert on printed_lt_plan for "
        "each row begin if (select n from deadlock_once) = 0 then update deadlock_once set n = 1; "
        "signal sqlstate '40001' set mysql_errno = 1213, message_text = 'Deadlock found'; end if; "
        "end//\nDELIMITER ;");
    Plans plans(f);
    TPlanSheet sheet = plans.AttendedSheet();
    int spooled = 0;
    QVERIFY(TPlanPrint(*plans.bf, *plans.lt, kWorkshop).Run(sheet, [&](const TPlanSheet &) {
      ++spooled;
      return true;
    }));
    QCOMPARE(spooled, 1);
    QCOMPARE(Count(f, "select n from deadlock_once"), 1);
    QCOMPARE(Count(f, "select max(has_printed) from bf_plan_from_erp"), 1);
    QCOMPARE(Count(f, "select count(distinct print_num) from printed_lt_plan"), 1);
    QVERIFY(Count(f, "select count(*) from printed_lt_plan") > 0);
    QCOMPARE(Count(f, "select count(*) - count(distinct row_ord) from printed_lt_plan"), 0);
    QCOMPARE(Count(f, "select sum(plan_nop) from attendance_master"), 15);
    QCOMPARE(plans.bf->PrintNum(), 1);
  }

  // A failure on the last inserted row, or a job the spooler refused,
  // leaves no rows, no attendance, no mark, and the plans in memory as
  // they were. Without a workshop (no department chosen) nothing is tried:
  // the attendance would belong to every department.
  void failedPrintRecordsNothing_data() {
    QTest::addColumn<QString>("fault");
    QTest::newRow("insert fails on the remark row") << "insert";
    QTest::newRow("spooler refuses") << "spooler";
    QTest::newRow("no workshop") << "workshop";
  }
  void failedPrintRecordsNothing() {
    QFETCH(QString, fault);
    PlanFixture f;
    PlanDay(f);
    if (fault == "insert")
      f.db.ExecApp(
          "DELIMITER //\ncreate trigger tr_refuse_remark before insert on printed_lt_plan for "
          "each row begin if new.nylon = '备注' then signal sqlstate '45000' set message_text = "
          "'refused'; end if; end//\nDELIMITER ;");
    Plans plans(f);
    TPlanSheet sheet = plans.AttendedSheet();
    const int records = plans.lt->Attendances().Count();
    bool spooled = false;
    auto spool = [&](const TPlanSheet &) {
      spooled = true;
      return fault == "insert";
    };
    TPlanPrint print(*plans.bf, *plans.lt, fault == "workshop" ? QString() : kWorkshop);
    if (fault == "spooler") {
      QVERIFY(!print.Run(sheet, spool));
    } else {
      try {
        print.Run(sheet, spool);
        QFAIL("no error");
      } catch (const EKorvaneError &e) {
        if (fault == "workshop") QCOMPARE(e.Message(), QStringLiteral("没有选择部门，不能打印"));
        // The paper is out: the user hears it was printed, not just the error.
        if (fault == "insert")
          QVERIFY2(e.Message().startsWith(QStringLiteral("计划已经打印，但打印记录没有保存：")) &&
                       e.Message().contains(QStringLiteral("refused")),
                   qPrintable(e.Message()));
      }
    }
    QCOMPARE(spooled, fault != "workshop");
    QCOMPARE(Count(f, "select count(*) from printed_lt_plan"), 0);
    QCOMPARE(Count(f, "select count(*) from attendance_master"), 0);
    QCOMPARE(Count(f, "select max(has_printed) from bf_plan_from_erp"), 0);
    QCOMPARE(plans.bf->PrintNum(), 0);
    QVERIFY(!plans.bf->Printed());
    QCOMPARE(plans.lt->Attendances().Count(), records);
  }

  // korvane-cli writes both sheets as PDF: the texts come back through
  // pdftotext, and the page header's QR code decodes to the documented
  // content with "预览" (nothing was recorded).
  void cliPdf() {
    PlanFixture f;
    PlanDay(f);
    { Plans mirrored(f); }  // the mirror exists as the screen would leave it
    QTemporaryDir dir;
    const QString plan = dir.filePath("plan.pdf"), tubes = dir.filePath("tubes.pdf");
    const QStringList common = {"print-plan", "--date", "2024-05-10", "--workshop",
                                kWorkshop,    "--dept", kDept};
    QVERIFY(Run(KORVANE_CLI_PATH, common + QStringList{"--pdf", plan}).contains("\"pages\": 1"));
    QVERIFY(Run(KORVANE_CLI_PATH, common + QStringList{"--pdf", tubes, "--sheet", "tubes"})
                .contains("\"pages\": 1"));
    QCOMPARE(Count(f, "select count(*) from printed_lt_plan"), 0);

    const QString planText = PdfText(plan);
    for (const char *expected : {"2024年05月09日", "10日一车间络筒生产计划", "N10*S捻", "合计",
                                 "第1页 共1页", "9日中班", "计划出勤人数"})
      QVERIFY2(planText.contains(QString::fromUtf8(expected)), qPrintable(planText));
    const QString tubeText = PdfText(tubes);
    for (const char *expected : {"2024年05月10日一车间铝管领用/退回单", "包纱批号", "C6"})
      QVERIFY2(tubeText.contains(QString::fromUtf8(expected)), qPrintable(tubeText));

    QVERIFY(!Run("pdftoppm", {"-r", "150", "-png", "-singlefile", plan, dir.filePath("page")})
                 .startsWith("FAILED"));
    const QString decoded =
        Run("zbarimg", {"--quiet", "--raw", "-Sbinary", dir.filePath("page.png")});
    QCOMPARE(decoded.trimmed(), QStringLiteral("络筒生产计划单\n日期:2024-05-10\n版本:1\n"
                                               "打印:预览\n部门:一车间"));
  }
};

QTEST_MAIN(TestSheets)
#include "tst_sheets.moc"
