// The print preview window against the private CUPS scheduler of
// scripts/test: the remembered settings, the copies as one collated job,
// the close choice, a queue that refuses jobs, and the PDF export. What the
// queue received is read back with pdfinfo and pdftotext.
#include <QCheckBox>
#include <QComboBox>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include "core/appconfig.h"
#include "gui/printpreviewer.h"
#include "support/apptest.h"
#include "support/printqueue.h"

namespace {

QString Env(const char *name) { return qEnvironmentVariable(name); }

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
    const int before = int(PrintQueueJobs().size());
    TfmPrintPreviewer window(TwoPages());
    const int result = Open(window, [&] {
      Child<QSpinBox>(window, "seNumOfCopies")->setValue(3);
      Child<QPushButton>(window, "sbtPrint")->click();
    });
    QCOMPARE(result, int(QDialog::Accepted));
    const QString job = WaitForPrintJob(before);
    QVERIFY(!job.isEmpty());
    QCOMPARE(PrintQueueJobs().size(), before + 1);
    QVERIFY2(RunForText("pdfinfo", {job}).contains(QRegularExpression("Pages:\\s+6\\b")),
             qPrintable(RunForText("pdfinfo", {job})));
    const QString text = RunForText("pdftotext", {job, "-"});
    QCOMPARE(text.count(QStringLiteral("络筒生产计划 第1页")), 3);
    QCOMPARE(text.count(QStringLiteral("络筒生产计划 第2页")), 3);
    QCOMPARE(AppConfig().GetValue("络筒生产计划打印份数"), QStringLiteral("3"));
    QCOMPARE(AppConfig().GetValue("打印机"), Env("KORVANE_TEST_PRINTER"));
  }

  // Unchecked, the window stays open after printing, and opens unchecked.
  void closeAfterPrintUnchecked() {
    AppConfig().SetValue("打印机", Env("KORVANE_TEST_PRINTER"));
    TfmPrintPreviewer window(TwoPages());
    const int before = int(PrintQueueJobs().size());
    Open(window, [&] {
      Child<QCheckBox>(window, "chbCloseAfterPrint")->setChecked(false);
      Child<QPushButton>(window, "sbtPrint")->click();
      QVERIFY(window.isVisible());
    });
    QVERIFY(!WaitForPrintJob(before).isEmpty());
    QCOMPARE(AppConfig().GetValue("打印后关闭预览"), QStringLiteral("否"));
    TfmPrintPreviewer again(TwoPages());
    Open(again, [&] { QVERIFY(!Child<QCheckBox>(again, "chbCloseAfterPrint")->isChecked()); });
  }

  // A queue that refuses jobs: an error box, the window stays, nothing stored.
  void queueRefuses() {
    const QString queue = Env("KORVANE_TEST_PRINTER");
    AppConfig().SetValue("打印机", queue);
    AppConfig().SetValue("络筒生产计划打印份数", "1");
    RunForText("cupsreject", {"-h", Env("CUPS_SERVER"), queue});
    TMessageResponder responder;
    TfmPrintPreviewer window(TwoPages());
    Open(window, [&] {
      Child<QSpinBox>(window, "seNumOfCopies")->setValue(2);
      Child<QPushButton>(window, "sbtPrint")->click();
      QVERIFY(window.isVisible());
    });
    RunForText("cupsaccept", {"-h", Env("CUPS_SERVER"), queue});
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
    const int before = int(PrintQueueJobs().size());
    Open(window, [&] { Child<QPushButton>(window, "sbtExportPdf")->click(); });
    QVERIFY(proposed.endsWith(QStringLiteral("/络筒生产计划_2024-05-10_第1次.pdf")));
    QVERIFY(RunForText("pdftotext", {file, "-"}).contains(QStringLiteral("络筒生产计划 第2页")));
    QCOMPARE(PrintQueueJobs().size(), before);
  }
};

QTEST_MAIN(TestPrintPreviewer)
#include "tst_printpreviewer.moc"
