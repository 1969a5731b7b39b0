#pragma once
// TNylonSummary: what the nylon demand summary grid shows for a day,
// computed without widgets: one row per winding plan item with a machine
// inside the department filter, in item order, with its six column texts,
// the colour of its time window, and the runs of rows whose time-slot texts
// are equal (shown as one merged cell). Rows borrow the plan's items.
#include "production/planstatus.h"

#include <QString>
#include <QStringList>
#include <array>
#include <vector>

class TLTPlan;
class TLTPlanItem;

enum TNylonSummaryColumn {
  ncWindow = 1,
  ncTwistSpec,
  ncTubeSpec,
  ncFlag,
  ncTubeCount,
  ncMachines,
  ncColumnCount
};

struct TNylonSummaryRow {
  TLTPlanItem *Item = nullptr;
  std::array<QString, ncColumnCount> Cells;  // Cells[0] is unused
  int PeriodIndex = 0;
  TRgb Background;
  int MachineLines = 0;  // non-empty lines of the machines text
};

// A run of consecutive rows (indexes into the rows, first < last).
struct TRowRun {
  int first = 0;
  int last = 0;
  bool operator==(const TRowRun &other) const = default;
};

class TNylonSummary {
 public:
  explicit TNylonSummary(const TLTPlan &plan);

  const std::vector<TNylonSummaryRow> &Rows() const { return m_rows; }
  // Merged time-slot cells of these rows.
  QList<TRowRun> MergedRuns() const;

  static const QStringList &ColumnTitles();  // titles of columns 1 … 6
  // Background of a window's colour index k (-1 … 5): from (191,255,255)
  // for k = -1 to (255,255,207) for k = 5.
  static TRgb PeriodColour(int periodIndex);
  // The runs of two or more consecutive equal texts (a grid re-sorted by a
  // header click passes its own column order).
  static QList<TRowRun> MergedRuns(const QStringList &slotTexts);

 private:
  std::vector<TNylonSummaryRow> m_rows;
};
