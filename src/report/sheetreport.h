#pragma once
// The winding plan's two sheets on the report engine: their layouts (the
// files in template/ beside the program, kept in the templates table and
// refreshed from the file when it is newer) and a report fed by a sheet
// source with the sheets' height rules.
#include <memory>

#include "production/plansheets.h"
#include "report/report.h"

// Our layout files' extension, stored as templates.fext.
inline const QString kLayoutExtension = QStringLiteral("krep");

// "<program folder>/template/<baseName>.krep".
QString TemplateFile(const QString &baseName);
QString PlanSheetFile();  // lt_plan.krep
QString TubeSheetFile();  // nylon_tubes_swap.krep

// The layout stored under templateName, or the file's when the file is
// newer (ftime: the file's modification time in Unix seconds) or the
// stored copy is not ours (another extension) or does not parse; a layout
// read from the file is written back to the table. Throws
// EKorvaneError("没有打印模板: <name>") when neither gives a layout, and
// EReportFormat when the file is needed but broken.
TReportLayout LoadSheetLayout(const QString &templateName, const QString &fileName);

// A report whose data rows are the sheet's data lines and whose variables
// are the sheet's values. The sheet must outlive it.
class TSheetReport {
 public:
  // The plan sheet: a remark of more than 4 lines makes "mmPlanNote"
  // lines × (4 + font size) high, and moves what is under it down.
  static std::unique_ptr<TSheetReport> ForPlan(const TPlanSheet &sheet, TReportLayout layout);
  // The tube sheet: each row 18 or 32 high, "mmGap" framed left and right,
  // and at the bottom on the last row.
  static std::unique_ptr<TSheetReport> ForTubes(const TTubeSheet &sheet, TReportLayout layout);

  // The callbacks hold this object: it stays where it was made.
  TSheetReport(const TSheetReport &) = delete;
  TSheetReport &operator=(const TSheetReport &) = delete;

  TReport &Report() { return m_report; }
  // Prepares the pages; false with the engine's reason in LastError().
  bool Prepare() { return m_report.PrepareReport(); }

 private:
  TSheetReport(const TSheetSource &sheet, TReportLayout layout);
  const TSheetSource &m_sheet;
  TReport m_report;
  int m_line = 0;
};
