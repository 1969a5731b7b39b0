/*
 * Shows prepared pages in a modal preview and sends them either to a printer or to a PDF file. The
 * dialog owns one QPrinter, which serves two users: the preview widget, which repaints through
 * PaintPages, and printing, where the document's own print function prepares and spools the job
 * (SpoolPages is the helper such a function can call). DrawPages is the single drawing loop for
 * the preview, the printer and the PDF. Remembered settings are loaded when Execute runs and
 * written back to AppConfig only after a print function reports success.
 */
#include "gui/printpreviewer.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QScreen>
#include <QSpinBox>
#include <QStandardPaths>
#include <QVBoxLayout>

#include "core/appconfig.h"
#include "core/messagebox.h"
#include "gui/spooler.h"
#include "gui/waitscope.h"

namespace {

// AppConfig keys for the remembered printer, copy count and close-after-print choice; kNo and kYes
// are the two stored values of the close choice.
const QString kPrinterKey = QStringLiteral("打印机");
const QString kCopiesKey = QStringLiteral("络筒生产计划打印份数");
const QString kCloseKey = QStringLiteral("打印后关闭预览");
const QString kNo = QStringLiteral("否");
const QString kYes = QStringLiteral("是");

const QString kNoPrinters = QStringLiteral("没有安装打印机");
const QString kChoosePrinter = QStringLiteral("请选择打印机");
const QString kPrinterFailed = QStringLiteral("唔，遇到点意外，无法在选定的打印机上打印");
const QString kPdfFailed = QStringLiteral("无法写入PDF文件：%1");

// Draws the pages copies times (collated) on an active painter of device.
void DrawPages(QPagedPaintDevice &device, QPainter &painter, int copies, int pageCount,
               const std::function<void(int, QPainter &, const QRectF &)> &renderPage) {
  // The whole paint area of the device in its own units; with full-page mode on, that is the whole
  // paper, margins included.
  const QRectF sheet(0, 0, device.width(), device.height());
  for (int copy = 0; copy < copies; ++copy) {
    for (int page = 0; page < pageCount; ++page) {
      // A new page comes before every page except the very first. For example, copies 2 and
      // pageCount 3 draw pages 0,1,2,0,1,2 with five newPage calls. Zero copies or zero pages draw
      // nothing.
      if (copy > 0 || page > 0) device.newPage();
      renderPage(page, painter, sheet);
    }
  }
}

}  // namespace

bool SpoolPages(QPrinter &printer, int copies, int pageCount,
                const std::function<void(int, QPainter &, const QRectF &)> &renderPage,
                QString *error) {
  // The program repeats the pages itself, so every driver prints the same.
  printer.setCopyCount(1);
  // The copies already arrive as separate drawn pages, so the driver has nothing left to collate.
  printer.setCollateCopies(false);
  // Made before painter.begin, so that it sees the state before this job. On Linux it resets the
  // thread's last print-system status. On Windows it notes the job ids that are already queued.
  const TSpoolerCheck spooler(printer.printerName());
  QPainter painter;
  // Fails, for example, on a printer that cannot be opened. In that case nothing is drawn and
  // nothing is spooled. The error pointer must not be null on any failing path.
  if (!painter.begin(&printer)) {
    *error = kPrinterFailed;
    return false;
  }
  DrawPages(printer, painter, copies, pageCount, renderPage);
  // Qt's CUPS engine hands the job over here and reports success whatever
  // the spooler answered; the spooler's own answer decides.
  if (!painter.end()) {
    *error = kPrinterFailed;
    return false;
  }
  // A job that Qt reported as finished still fails here if the spooler refused it.
  return spooler.Accepted(error);
}

TfmPrintPreviewer::TfmPrintPreviewer(TPreviewDocument document, QWidget *parent)
    : QDialog(parent),
      m_document(std::move(document)),
      m_printer(std::make_unique<QPrinter>(QPrinter::HighResolution)) {
  setObjectName(QStringLiteral("fmPrintPreviewer"));
  // The starting size before Execute maximises the window.
  resize(937, 846);
  setWindowFlags(Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint |
                 Qt::WindowCloseButtonHint);
  QFont font(QStringLiteral("微软雅黑"));
  // Each family is tried in turn, so the window falls back to a later one when the first is not
  // installed.
  font.setFamilies({QStringLiteral("微软雅黑"), QStringLiteral("Microsoft YaHei"),
                    QStringLiteral("Noto Sans CJK SC")});
  font.setPixelSize(16);
  setFont(font);
  // The layout's page, whatever the queue's default paper is; the margins
  // are part of the drawing.
  m_printer->setFullPage(true);
  // Applied to the printer that the preview paints on, so the preview shows the document's own
  // page size and orientation.
  m_printer->setPageLayout(m_document.pageLayout);
  BuildBar();
}

// Defined here rather than in the header so that the unique_ptr can delete a QPrinter that the
// header only declares.
TfmPrintPreviewer::~TfmPrintPreviewer() = default;

void TfmPrintPreviewer::BuildBar() {
  auto *panel = new QWidget(this);
  panel->setObjectName(QStringLiteral("Panel1"));
  panel->setFixedHeight(50);
  auto *bar = new QHBoxLayout(panel);
  bar->setContentsMargins(8, 0, 8, 0);
  auto *label1 = new QLabel(QStringLiteral("选择打印机"), panel);
  label1->setObjectName(QStringLiteral("Label1"));
  m_printers = new QComboBox(panel);
  m_printers->setObjectName(QStringLiteral("cbxPrinters"));
  m_printers->setEditable(false);
  m_printers->setFixedWidth(448);
  auto *label2 = new QLabel(QStringLiteral("打印份数"), panel);
  label2->setObjectName(QStringLiteral("Label2"));
  m_copies = new QSpinBox(panel);
  m_copies->setObjectName(QStringLiteral("seNumOfCopies"));
  // LoadSettings relies on this range, since setValue clamps a remembered value into it.
  m_copies->setRange(1, 999);
  m_closeAfterPrint = new QCheckBox(QStringLiteral("打印后关闭预览"), panel);
  m_closeAfterPrint->setObjectName(QStringLiteral("chbCloseAfterPrint"));
  // A starting value only; LoadSettings sets it from the stored choice.
  m_closeAfterPrint->setChecked(true);
  auto *print = new QPushButton(QStringLiteral("打印"), panel);
  print->setObjectName(QStringLiteral("sbtPrint"));
  auto *exportPdf = new QPushButton(QStringLiteral("导出PDF"), panel);
  exportPdf->setObjectName(QStringLiteral("sbtExportPdf"));
  for (QWidget *widget : std::initializer_list<QWidget *>{label1, m_printers, label2, m_copies,
                                                          m_closeAfterPrint, print, exportPdf})
    bar->addWidget(widget);
  bar->addStretch();

  // The preview draws on the same printer that PrintClicked configures, so a change of printer or
  // page layout shows in the preview.
  m_preview = new QPrintPreviewWidget(m_printer.get(), this);
  m_preview->setObjectName(QStringLiteral("frPreview1"));
  // Emitted each time the preview needs its pages again, including after updatePreview.
  connect(m_preview, &QPrintPreviewWidget::paintRequested, this,
          [this](QPrinter *printer) { PaintPages(printer); });
  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(panel);
  layout->addWidget(m_preview, 1);
  connect(print, &QPushButton::clicked, this, &TfmPrintPreviewer::PrintClicked);
  connect(exportPdf, &QPushButton::clicked, this, &TfmPrintPreviewer::ExportPdfClicked);
}

void TfmPrintPreviewer::LoadSettings() {
  m_printers->clear();
  for (const QString &name : QPrinterInfo::availablePrinterNames()) m_printers->addItem(name);
  // findText returns -1 when the remembered printer is no longer installed or none was stored. The
  // box is then left without a selection, and PrintClicked asks the user to choose one.
  m_printers->setCurrentIndex(m_printers->findText(AppConfig().GetValue(kPrinterKey)));
  bool number = false;
  const int copies = AppConfig().GetValue(kCopiesKey).toInt(&number);
  // A stored value that is not a number, or is below 1, falls back to 1. For example, "0" gives 1.
  // A value of 1000 is clamped to 999 by the spin box.
  m_copies->setValue(number && copies >= 1 ? copies : 1);
  // Only a stored "no" value unchecks the box; a missing or empty value leaves it checked.
  m_closeAfterPrint->setChecked(AppConfig().GetValue(kCloseKey).compare(kNo, Qt::CaseInsensitive) !=
                                0);
}

int TfmPrintPreviewer::Execute(const QString &caption) {
  setWindowTitle(caption);
  LoadSettings();
  // The geometry too, for desktops without a window manager (a kiosk
  // session, Xvfb) that ignore the state: the default size is taller than
  // a 768-line screen.
  if (const QScreen *shownOn = screen()) setGeometry(shownOn->availableGeometry());
  setWindowState(windowState() | Qt::WindowMaximized);
  // Runs after maximising so the page width fits the final size of the window.
  m_preview->fitToWidth();
  // Returns QDialog::Accepted only when a successful print closed the window.
  return exec();
}

// Draws one copy only: the preview ignores the copy count.
void TfmPrintPreviewer::PaintPages(QPrinter *printer) {
  QPainter painter(printer);
  DrawPages(*printer, painter, 1, m_document.pageCount(), m_document.renderPage);
}

void TfmPrintPreviewer::PrintClicked() {
  // Blocks a second print while one is still running, for example from a click delivered by a
  // nested event loop. The rollback clears the flag on every return path.
  if (m_printing) return;
  const QScopedValueRollback printing(m_printing, true);
  if (m_printers->count() == 0) {
    ShowMessage(kNoPrinters, MsgIcon::Error);
    return;
  }
  if (m_printers->currentIndex() < 0) {
    ShowMessage(kChoosePrinter, MsgIcon::Error);
    return;
  }
  const QString name = m_printers->currentText();
  // Native output first: switching the format back from PDF would choose
  // the default printer again.
  m_printer->setOutputFormat(QPrinter::NativeFormat);
  // setPrinterName can end up on a different queue than the one asked for. The name is therefore
  // compared again afterwards, together with validity, before anything is spooled.
  if (m_printer->printerName() != name) {
    m_printer->setPrinterName(name);
    if (!m_printer->isValid() || m_printer->printerName() != name) {
      ShowMessage(kPrinterFailed, MsgIcon::Error);
      return;
    }
    // Reapplied after a change of printer so that the new queue's default paper does not replace
    // the document's layout.
    m_printer->setFullPage(true);
    m_printer->setPageLayout(m_document.pageLayout);
  }
  {
    // The print records and spools with the document's plans in hand.
    TWaitScope wait;
    // On false, the print function has already told the user why. Nothing is remembered and the
    // window stays open. The wait ends at the closing brace, before the settings are stored.
    if (!m_document.print(*m_printer, m_copies->value())) return;
  }
  AppConfig().SetValue(kPrinterKey, name);
  AppConfig().SetValue(kCopiesKey, QString::number(m_copies->value()));
  AppConfig().SetValue(kCloseKey, m_closeAfterPrint->isChecked() ? kYes : kNo);
  // Refreshes the preview, because the pages may now show the number that the print function just
  // recorded.
  m_preview->updatePreview();  // the pages may show the number just recorded
  if (m_closeAfterPrint->isChecked()) accept();
}

// The pages as they are shown, to a file of the user's choice; nothing is
// recorded.
void TfmPrintPreviewer::ExportPdfClicked() {
  const QString proposed = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) +
                           QLatin1Char('/') + m_document.pdfFileName;
  // Tests can set askPdfFileName; otherwise a save dialog opens at the proposed path in the
  // Documents folder.
  const QString fileName =
      askPdfFileName ? askPdfFileName(proposed)
                     : QFileDialog::getSaveFileName(this, QStringLiteral("导出PDF"), proposed,
                                                    QStringLiteral("PDF (*.pdf)"));
  // An empty name means the user cancelled, so nothing is prepared or written.
  if (fileName.isEmpty()) return;
  if (m_document.beforeExport) {
    m_document.beforeExport();
    // Refreshed so that the preview shows the same re-prepared pages that go into the file.
    m_preview->updatePreview();
  }
  QPdfWriter writer(fileName);
  writer.setCreator(QStringLiteral("Korvane"));
  writer.setResolution(600);
  // Takes the document's layout directly, whatever printer is selected.
  writer.setPageLayout(m_document.pageLayout);
  QPainter painter;
  // Either begin or end can fail, for example on an unwritable path; both failures lead to the
  // same message.
  bool written = painter.begin(&writer);
  if (written) {
    DrawPages(writer, painter, 1, m_document.pageCount(), m_document.renderPage);
    written = painter.end();
  }
  if (!written) ShowMessage(kPdfFailed.arg(fileName), MsgIcon::Error);
}
