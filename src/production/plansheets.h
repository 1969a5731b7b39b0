#pragma once
// The two printed sheets of the winding plan as data, without widgets:
// what the report asks for by variable name on each data line. The screen
// fills them from its grids (their order, the notes as edited, the leaders
// and head counts); korvane-cli fills them from the plans' own rows.
//
//   TPlanSheet  络筒生产计划单: one line per winding plan row, then the extra
//               blank lines; header and summary variables.
//   TTubeSheet  铝管领用/退管单: one line per covering plan row.
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <array>
#include <optional>
#include <vector>

#include "production/ltplanrows.h"

class TBFPlan;
class TBFPlanRows;
class TLTPlan;

class TSheetSource {
 public:
  virtual ~TSheetSource() = default;
  // Data lines the report walks (0 … DataLines()-1).
  virtual int DataLines() const = 0;
  // The variable's value on data line line; nullopt for a name the sheet
  // does not know.
  virtual std::optional<QString> Value(const QString &name, int line) const = 0;
  // The content of the sheet's QR code (docs/report-format.md).
  virtual QString QrText() const = 0;
};

// The five attendance shifts in the order of the panel and of recording.
inline const std::array<const char *, 5> kSheetShifts = {"早班", "中班", "晚班", "白班", "夜班"};

class TPlanSheet : public TSheetSource {
 public:
  static const QString kTemplateName;  // "络筒生产计划单"

  struct Row {
    std::array<QString, lcColumnCount> cells;  // columns 1 … 8 as shown; [0] unused
    QString coveredYarns;                      // comma text
  };

  QDate planDate;
  QString title;  // "<period><department>络筒生产计划"
  QString dept;   // department or workshop named in the QR code
  int planNum = 0;
  // The number of this print; the QR code says "预览" unless recorded.
  int printNum = 1;
  bool recorded = false;
  bool changedAfterPrint = false;
  // When the sheet was put out: a print and a PDF export take their own.
  QDateTime printTime;
  std::vector<Row> rows;
  std::array<QString, 4> sums;  // totals of columns 4 … 7 as shown
  QStringList remarkLines;      // the remark memo
  std::array<QString, 5> leaders;
  std::array<QString, 5> headCounts;
  int extraBlankRows = 0;

  int DataLines() const override { return int(rows.size()) + extraBlankRows; }
  std::optional<QString> Value(const QString &name, int line) const override;
  QString QrText() const override;
  // The remark as the sheet prints it: each line followed by a line break.
  QString PlanNote() const;

  // The covering plan's date, version, next print number and change mark,
  // and now as the print time (what a preview shows).
  void TakePlanState(const TBFPlan &bfPlan);
  // A data line: row's cells with note in place of its own, and the
  // covered yarns (comma text).
  void AddRow(const TLTPlanRow &row, const QString &note, const QString &coveredYarns);
  // The summary line from the rows' totals.
  void TakeSums(const TLTPlanRows &planRows);
  // After a recorded print the plan is current again: the change mark
  // follows it, and so do the remark lines while they are still the ones the
  // program wrote (programLines, renewed here); a remark the user edited
  // stays as typed.
  void FollowPrintedPlan(const TBFPlan &bfPlan, QStringList &programLines);

  // "yyyy年MM月dd日～dd日<dept>络筒生产计划": the day before and the plan day.
  static QString TitleFor(const QDate &planDate, const QString &deptName);
  // The sheet of the plans' own rows and items' notes (no grid), with the
  // day's recorded leaders and head counts of workshop.
  static TPlanSheet FromPlans(const TBFPlan &bfPlan, const TLTPlan &ltPlan,
                              const TBFPlanRows &bfRows, const QString &deptName,
                              const QString &workshop);
};

class TTubeSheet : public TSheetSource {
 public:
  static const QString kTemplateName;  // "铝管领用/退管单"

  struct Row {
    bool hasPlan = false;
    QString machineNum;  // the machine number without its first two characters
    QString planBatch, planTubeSpec, planFlag, planTubes;
    QString returnBatch, returnTubeSpec, returnFlag, returnTubes;
    // Both layers' flag and tube count texts are one line (18 units high,
    // else 32). A plan without its current or planned card counts as one.
    bool oneLine = true;
  };

  QDate planDate;
  QString deptName;
  int planNum = 0;
  std::vector<Row> rows;

  int DataLines() const override { return int(rows.size()); }
  std::optional<QString> Value(const QString &name, int line) const override;
  QString QrText() const override;
  // The height of data line line in report units: 18 or 32.
  qreal LineHeight(int line) const;

  // One row per covering plan row: in the list's order, or in order (the
  // rows' indexes in the list, as a sorted grid shows them).
  static TTubeSheet FromRows(const TBFPlan &bfPlan, const TBFPlanRows &bfRows,
                             const QString &deptName, const QList<int> &order = {});
};
