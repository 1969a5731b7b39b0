#include "ui/ltplan/sheetprinting.h"

#include <QPainter>
#include <optional>

#include "core/appclock.h"
#include "core/format.h"
#include "core/messagebox.h"
#include "gui/printpreviewer.h"
#include "production/bfplan.h"
#include "production/planprint.h"
#include "production/plansheets.h"
#include "report/sheetreport.h"

namespace {

const QString kCaption = QStringLiteral("打印预览");
const QString kCannotPrint = QStringLiteral("唔，遇到点意外，无法打印");
const QString kPlanPdf = QStringLiteral("络筒生产计划_%s_第%d次.pdf");
const QString kTubePdf = QStringLiteral("铝管领用退管单_%s.pdf");

// The pages report holds at the moment they are asked for (a print may
// prepare them again with the number it recorded).
TPreviewDocument DocumentOf(const std::unique_ptr<TSheetReport> &report,
                            const QString &pdfFileName) {
  TPreviewDocument document;
  document.pageLayout = report->Report().DevicePageLayout();
  document.pageCount = [&report] { return report->Report().PageCount(); };
  document.renderPage = [&report](int index, QPainter &painter, const QRectF &sheet) {
    report->Report().RenderPage(index, painter, sheet);
  };
  document.pdfFileName = pdfFileName;
  return document;
}

// Prepares the pages and spools them; false with the reason in *error.
bool Spool(TSheetReport &report, QPrinter &printer, int copies, QString *error) {
  if (!report.Prepare()) {
    *error = kCannotPrint;
    return false;
  }
  TReport &pages = report.Report();
  return SpoolPages(
      printer, copies, pages.PageCount(),
      [&pages](int index, QPainter &painter, const QRectF &sheet) {
        pages.RenderPage(index, painter, sheet);
      },
      error);
}

// The sheet's layout, or null after the error box.
std::optional<TReportLayout> Layout(const QString &templateName, const QString &fileName) {
  try {
    return LoadSheetLayout(templateName, fileName);
  } catch (const EKorvaneError &e) {
    ShowMessage(e.Message(), MsgIcon::Error);
    return std::nullopt;
  }
}

}  // namespace

bool PreviewPlanSheet(const TPlanSheet &shown, TBFPlan &bfPlan, TLTPlan &ltPlan,
                      const QString &workshop, QStringList &programRemark, QWidget *parent) {
  const std::optional<TReportLayout> layout = Layout(TPlanSheet::kTemplateName, PlanSheetFile());
  if (!layout) return false;
  TPlanSheet sheet = shown;
  sheet.printNum = bfPlan.PrintNum() + 1;
  sheet.recorded = false;
  std::unique_ptr<TSheetReport> report = TSheetReport::ForPlan(sheet, *layout);
  if (!report->Prepare()) {
    ShowMessage(kCannotPrint, MsgIcon::Error);
    return false;
  }
  bool recorded = false;
  TPreviewDocument document = DocumentOf(
      report,
      Format(kPlanPdf, {sheet.planDate.toString(QStringLiteral("yyyy-MM-dd")), sheet.printNum}));
  document.print = [&](QPrinter &printer, int copies) {
    QString error;
    TPlanSheet printed = sheet;
    try {
      const bool spooled =
          TPlanPrint(bfPlan, ltPlan, workshop).Run(printed, [&](const TPlanSheet &numbered) {
            auto job = TSheetReport::ForPlan(numbered, *layout);
            return Spool(*job, printer, copies, &error);
          });
      if (!spooled) {
        ShowMessage(error, MsgIcon::Error);
        return false;
      }
    } catch (const EKorvaneError &e) {
      ShowMessage(e.Message(), MsgIcon::Error);
      return false;
    }
    // The preview now shows the sheet as printed, with its number; a next
    // print from it tells the plan's state after this one.
    sheet = printed;
    sheet.FollowPrintedPlan(bfPlan, programRemark);
    report = TSheetReport::ForPlan(sheet, *layout);
    report->Prepare();
    recorded = true;
    return true;
  };
  // The sheet says when it was put out, not when the preview opened.
  document.beforeExport = [&] {
    sheet.printTime = Now();
    report = TSheetReport::ForPlan(sheet, *layout);
    report->Prepare();
  };
  TfmPrintPreviewer window(document, parent);
  window.Execute(kCaption);
  return recorded;
}

void PreviewTubeSheet(const TTubeSheet &sheet, QWidget *parent) {
  const std::optional<TReportLayout> layout = Layout(TTubeSheet::kTemplateName, TubeSheetFile());
  if (!layout) return;
  std::unique_ptr<TSheetReport> report = TSheetReport::ForTubes(sheet, *layout);
  if (!report->Prepare()) {
    ShowMessage(kCannotPrint, MsgIcon::Error);
    return;
  }
  // No "/" in a file name: the sheet's name is written without it.
  TPreviewDocument document =
      DocumentOf(report, Format(kTubePdf, {sheet.planDate.toString(QStringLiteral("yyyy-MM-dd"))}));
  document.print = [&](QPrinter &printer, int copies) {
    QString error;
    auto job = TSheetReport::ForTubes(sheet, *layout);
    if (Spool(*job, printer, copies, &error)) return true;
    ShowMessage(error, MsgIcon::Error);
    return false;
  };
  TfmPrintPreviewer window(document, parent);
  window.Execute(kCaption);
}
