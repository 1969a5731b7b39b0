#pragma once
// TBFPlanRows: what the covering-plan grid shows for a day, computed without
// widgets: one row per machine plan inside the department filter, with the
// 15 column texts, the check note of the planning rules, and the flags the
// grid paints by. Rows that need tubes come first, then the others, each
// group in plan order. The rows borrow the plan's machine plans.
#include <QDate>
#include <QString>
#include <QStringList>
#include <array>
#include <vector>

class TBFMachinePlan;
class TBFPlan;

// Columns of the grid; column 0 is the grid's own row number.
enum TBFPlanColumn {
  bcMachine = 1,
  bcCurrentBatch,
  bcCurrentDir,
  bcCurrentTubes,
  bcStatus,
  bcPlannedBatch,
  bcPlannedDir,
  bcNylonBatch,
  bcNylonTwist,
  bcTubeSpec,
  bcFlag,
  bcTubeCount,
  bcStart,
  bcUpdatedAt,
  bcNote,
  bcColumnCount
};

struct TBFPlanRow {
  TBFMachinePlan *Plan = nullptr;
  std::array<QString, bcColumnCount> Cells;  // Cells[0] is unused
  bool Error = false;                        // the check note is an error (counted)
  bool ErrorRow = false;                     // painted as an error row
  bool Greyed = false;                       // needs no tubes: grey, struck through

  const QString &Note() const { return Cells[bcNote]; }
};

class TBFPlanRows {
 public:
  // allowAfterMidnight: actions between 00:00 and 08:00 are not flagged.
  TBFPlanRows(const TBFPlan &plan, bool allowAfterMidnight);

  const std::vector<TBFPlanRow> &Rows() const { return m_rows; }
  int ErrorCount() const { return m_errorCount; }
  // Texts that could not be made (a layer's twist names no yarn of the
  // card), one line each, for one error box after the fill.
  const QStringList &Errors() const { return m_errors; }
  // The first row of a machine number, or null.
  const TBFPlanRow *FindByMachine(const QString &machineNum) const;

  static const QStringList &ColumnTitles();  // titles of columns 1 … 15

  // The check note of a machine plan for the plan date; isError tells
  // whether it counts as an error.
  static QString CheckNote(const TBFMachinePlan &plan, const QDate &planDate,
                           bool allowAfterMidnight, bool *isError);

 private:
  TBFPlanRow MakeRow(TBFMachinePlan &plan, const QDate &planDate, bool allowAfterMidnight);
  QString Text(const TBFMachinePlan &plan, QString (TBFMachinePlan::*text)() const);

  std::vector<TBFPlanRow> m_rows;
  int m_errorCount = 0;
  QStringList m_errors;
};
