// The print preview window against the private CUPS scheduler of
// scripts/test: the remembered settings, the copies as one collated job,
// the close choice, a queue that refuses jobs, and the PDF export. What the
// queue received is read back with pdfinfo and pdftotext.
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QPainter>
#include <QProcess>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include "core/appconfig.h"
#include "gui/printpreviewer.h"
#include "support/apptest.h"

namespace {

QString Env(const char *name) { return qEnvironmentVariable(name); }

// Texts come back through compatibility normalisation: Qt's PDF writer
// maps a glyph to the lowest code point that shows it, and the CJK fonts
// share glyphs between the Kangxi radicals and the ideographs (⽣ and 生).
QString Run(const QString &program, const QStringList &arguments) {
  QProcess process;
  process.start(program, arguments);
  process.waitForFinished(60000);
  return QString::fromUtf8(process.readAllStandardOutput() + process.readAllStandardError())
      .normalized(QString::NormalizationForm_KC);
}

// Two A4 pages, each with its number in Chinese.
TPreviewDocument TwoPages() {
  TPreviewDocument document;
  document.pageLayout = QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF());
  document.pageCount = [] { return 2; };
  document.renderPage = [](int index, QPainter &painter, const QRectF &sheet) {
    QFont font;
    font.setFamilies({"WenQuanYi Micro Hei"});
    font.setPixelSize(int(sheet.height() / 40));
    painter.setFont(font);
    painter.drawText(sheet.adjusted(sheet.width() / 10, sheet.height() / 10, 0, 0),
                     QStringLiteral("络筒生产计划 第%1页").arg(index + 1));
  };
  document.print = [document](QPrinter &printer, int copies) {
    QString error;
    if (SpoolPages(printer, copies, document.pageCount(), document.renderPage, &error)) return true;
    ShowMessage(error, MsgIcon::Error);
    return false;
  };
  document.pdfFileName = QStringLiteral("络筒生产计划_2024-05-10_第1次.pdf");
  return document;
}

// The job files the scheduler kept, oldest first.
QStringList Jobs() {
  QDir spool(Env("KORVANE_CUPS_DIR") + "/spool");
  QStringList jobs;
  for (const QString &name : spool.entryList({"d*-001"}, QDir::Files, QDir::Name))
    jobs.append(spool.filePath(name));
  return jobs;
}

// Waits until the scheduler has written the job's file.
QString WaitForJob(int before) {
  for (int i = 0; i < 100 && Jobs().size() <= before; ++i) QTest::qWait(100);
  return Jobs().value(before);
}

// Runs action inside the modal loop of Execute; returns Execute's result.
int Open(TfmPrintPreviewer &window, const std::function<void()> &action) {
  QTimer::singleShot(0, &window, [&window, action] {
    action();
    if (window.isVisible()) window.reject();
  });
  return window.Execute(QStringLiteral("打印预览"));
}

template <typename T>
T *Child(QWidget &window, const char *name) {
  return window.findChild<T *>(QString::fromLatin1(name));
}

}  // namespace

class TestPrintPreviewer : public QObject {
  Q_OBJECT
 private slots:
  void initTestCase() {
    UsePrivateDataFolder();
    InitAppConfig();
    QVERIFY2(!Env("CUPS_SERVER").isEmpty() && !Env("KORVANE_TEST_PRINTER").isEmpty(),
             "the private CUPS scheduler of scripts/test is needed");
  }
  void cleanupTestCase() { FinalizeAppConfig(); }

  // A remembered printer that is gone leaves no choice, and "打印" asks for
  // one; copies that are not a number give 1. Nothing is stored.
  void rememberedPrinterGone() {
    AppConfig().SetValue("打印机", "已拆除的打印机");
    AppConfig().SetValue("络筒生产计划打印份数", "三");
    TMessageResponder responder;
    TfmPrintPreviewer window(TwoPages());
    Open(window, [&] {
      QCOMPARE(Child<QComboBox>(window, "cbxPrinters")->currentIndex(), -1);
      QVERIFY(Child<QComboBox>(window, "cbxPrinters")->findText(Env("KORVANE_TEST_PRINTER")) >= 0);
      QCOMPARE(Child<QSpinBox>(window, "seNumOfCopies")->value(), 1);
      QVERIFY(Child<QCheckBox>(window, "chbCloseAfterPrint")->isChecked());
      Child<QPushButton>(window, "sbtPrint")->click();
    });
    QCOMPARE(responder.requests.size(), 1);
    QCOMPARE(responder.requests[0].text, QStringLiteral("请选择打印机"));
    QCOMPARE(AppConfig().GetValue("打印机"), QStringLiteral("已拆除的打印机"));
  }

  // 3 copies of 2 pages: one job of 6 pages, pages 1-2 three times; the
  // choices are stored and the window closes.
  void copiesAsOneJob() {
    AppConfig().SetValue("打印机", Env("KORVANE_TEST_PRINTER"));
    AppConfig().SetValue("打印后关闭预览", "是");
    const int before = int(Jobs().size());
    TfmPrintPreviewer window(TwoPages());
    const int result = Open(window, [&] {
      Child<QSpinBox>(window, "seNumOfCopies")->setValue(3);
      Child<QPushButton>(window, "sbtPrint")->click();
    });
    QCOMPARE(result, int(QDialog::Accepted));
    const QString job = WaitForJob(before);
    QVERIFY(!job.isEmpty());
    QCOMPARE(Jobs().size(), before + 1);
    QVERIFY2(Run("pdfinfo", {job}).contains(QRegularExpression("Pages:\\s+6\\b")),
             qPrintable(Run("pdfinfo", {job})));
    const QString text = Run("pdftotext", {job, "-"});
    QCOMPARE(text.count(QStringLiteral("络筒生产计划 第1页")), 3);
    QCOMPARE(text.count(QStringLiteral("络筒生产计划 第2页")), 3);
    QCOMPARE(AppConfig().GetValue("络筒生产计划打印份数"), QStringLiteral("3"));
    QCOMPARE(AppConfig().GetValue("打印机"), Env("KORVANE_TEST_PRINTER"));
  }

  // Unchecked, the window stays open after printing, and opens unchecked.
  void closeAfterPrintUnchecked() {
    AppConfig().SetValue("打印机", Env("KORVANE_TEST_PRINTER"));
    TfmPrintPreviewer window(TwoPages());
    const int before = int(Jobs().size());
    Open(window, [&] {
      Child<QCheckBox>(window, "chbCloseAfterPrint")->setChecked(false);
      Child<QPushButton>(window, "sbtPrint")->click();
      QVERIFY(window.isVisible());
    });
    QVERIFY(!WaitForJob(before).isEmpty());
    QCOMPARE(AppConfig().GetValue("打印后关闭预览"), QStringLiteral("否"));
    TfmPrintPreviewer again(TwoPages());
    Open(again, [&] { QVERIFY(!Child<QCheckBox>(again, "chbCloseAfterPrint")->isChecked()); });
  }

  // A queue that refuses jobs: an error box, the window stays, nothing stored.
  void queueRefuses() {
    const QString queue = Env("KORVANE_TEST_PRINTER");
    AppConfig().SetValue("打印机", queue);
    AppConfig().SetValue("络筒生产计划打印份数", "1");
    Run("cupsreject", {"-h", Env("CUPS_SERVER"), queue});
    TMessageResponder responder;
    TfmPrintPreviewer window(TwoPages());
    Open(window, [&] {
      Child<QSpinBox>(window, "seNumOfCopies")->setValue(2);
      Child<QPushButton>(window, "sbtPrint")->click();
      QVERIFY(window.isVisible());
    });
    Run("cupsaccept", {"-h", Env("CUPS_SERVER"), queue});
    QCOMPARE(responder.requests.size(), 1);
    QVERIFY2(responder.requests[0].text.startsWith(QStringLiteral("打印任务被打印机拒绝")),
             qPrintable(responder.requests[0].text));
    QCOMPARE(AppConfig().GetValue("络筒生产计划打印份数"), QStringLiteral("1"));
  }

  // The shown pages to a PDF of the user's choice, proposed by name.
  void exportPdf() {
    QTemporaryDir dir;
    const QString file = dir.filePath("out.pdf");
    TfmPrintPreviewer window(TwoPages());
    QString proposed;
    window.askPdfFileName = [&](const QString &name) {
      proposed = name;
      return file;
    };
    const int before = int(Jobs().size());
    Open(window, [&] { Child<QPushButton>(window, "sbtExportPdf")->click(); });
    QVERIFY(proposed.endsWith(QStringLiteral("/络筒生产计划_2024-05-10_第1次.pdf")));
    QVERIFY(Run("pdftotext", {file, "-"}).contains(QStringLiteral("络筒生产计划 第2页")));
    QCOMPARE(Jobs().size(), before);
  }
};

QTEST_MAIN(TestPrintPreviewer)
#include "tst_printpreviewer.moc"
