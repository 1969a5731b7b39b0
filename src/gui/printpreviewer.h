#pragma once
// TfmPrintPreviewer: the modal window in which prepared pages are looked at
// and printed. One bar above the pages: the printer, the copies, whether to
// close after printing, "打印", and "导出PDF". The printer, the copies and the
// close choice are remembered in AppConfig() after a print went out.
//
// The window knows nothing of reports: it is given a TPreviewDocument, whose
// print function prepares and spools the pages (and may record the print).
#include <QDialog>
#include <QPageLayout>
#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QPainter;
class QPrintPreviewWidget;
class QPrinter;
class QPushButton;
class QSpinBox;

struct TPreviewDocument {
  QPageLayout pageLayout;
  std::function<int()> pageCount;
  // Draws page index so that the whole sheet fills sheet.
  std::function<void(int index, QPainter &painter, const QRectF &sheet)> renderPage;
  // Prepares and spools copies on printer (one job, collated). Returns
  // false after showing why; throws what it cannot handle.
  std::function<bool(QPrinter &printer, int copies)> print;
  // Called when a PDF is about to be written, so that pages that show the
  // time of their output can be prepared again; may be empty.
  std::function<void()> beforeExport;
  QString pdfFileName;  // proposed by "导出PDF"
};

// Draws pageCount pages copies times, collated, as one job on printer and
// checks that the spooler took it. False with the reason in *error.
bool SpoolPages(QPrinter &printer, int copies, int pageCount,
                const std::function<void(int, QPainter &, const QRectF &)> &renderPage,
                QString *error);

class TfmPrintPreviewer : public QDialog {
  Q_OBJECT
 public:
  explicit TfmPrintPreviewer(TPreviewDocument document, QWidget *parent = nullptr);
  ~TfmPrintPreviewer() override;

  // Loads the remembered settings and shows the window modally, maximised.
  int Execute(const QString &caption);
  // Asks for the PDF file name (a file dialog unless replaced, e.g. by tests).
  std::function<QString(const QString &proposed)> askPdfFileName;

  QPrinter &Printer() { return *m_printer; }

 private:
  void BuildBar();
  void LoadSettings();
  void PaintPages(QPrinter *printer);
  void PrintClicked();
  void ExportPdfClicked();

  TPreviewDocument m_document;
  std::unique_ptr<QPrinter> m_printer;
  QComboBox *m_printers = nullptr;
  QSpinBox *m_copies = nullptr;
  QCheckBox *m_closeAfterPrint = nullptr;
  QPrintPreviewWidget *m_preview = nullptr;
  bool m_printing = false;  // a print runs
};
