#pragma once
// TLTPlanRows: what the winding production plan grid shows for a day,
// computed without widgets: one row per kind of prepared tube (tube label)
// in UTF-8 byte order of the labels, with the tubes split over three shift
// columns, the total row, the marks of tube markings shared by two nylons,
// and the remark lines about changes since the last print. A row keeps the
// first item of its kind (its note, its hint); later items of the kind only
// add their tubes. Rows borrow the plan's items.
#include <QByteArray>
#include <QDate>
#include <QString>
#include <QStringList>
#include <array>
#include <vector>

class TBFPlan;
class TBFPlanRows;
class TLTPlan;
class TLTPlanItem;

enum TLTPlanColumn {
  lcTwistSpec = 1,
  lcTubeSpec,
  lcFlag,
  lcTotal,
  lcShift1,  // the middle shift of the day before
  lcShift2,  // the late shift of the day before
  lcShift3,  // the early shift of the plan day
  lcNote,
  lcColumnCount
};

struct TLTPlanRow {
  TLTPlanItem *Item = nullptr;  // the first item of the kind
  QString TwistSpec;
  QString TubeSpec;
  QString Flag;
  QString Note;
  // Tubes of columns lcTotal … lcShift3 (index 0 … 3).
  std::array<int, 4> Tubes{};
  bool Conflict = false;  // its marking also stands for another nylon

  int TubesOf(TLTPlanColumn column) const { return Tubes[size_t(column - lcTotal)]; }
  // The text of column 1 … 8; tube counts with thousands separators.
  QString Cell(int column) const;
};

class TLTPlanRows {
 public:
  // The rows of the items with a visible machine; the remark lines come
  // from bfPlan's changes since its last print (none when bfPlan is null).
  TLTPlanRows(const TLTPlan &ltPlan, const TBFPlan *bfPlan);

  const std::vector<TLTPlanRow> &Rows() const { return m_rows; }
  bool HasConflict() const { return m_hasConflict; }
  // Column sums of lcTotal … lcShift3.
  const std::array<int, 4> &Totals() const { return m_totals; }
  // The total row under the grid (empty when there are no rows): 0 the
  // grid's row count with its header row (continuing the numbering), 1
  // "合计", 2 … 5 the totals of columns 4 … 7 with thousands separators.
  QStringList TotalCells() const;
  // The remark memo: empty, or a first line and one line per changed kind.
  const QStringList &RemarkLines() const { return m_remarkLines; }

  // Titles of columns 1 … 8 after a fill for planDate ("%d日中班" …).
  static QStringList ColumnTitles(const QDate &planDate);
  // The share of an item's tubes wound in its own shift column: 3/5 of
  // them, rounded to the nearest whole tube; the rest goes to the late
  // shift of the day before.
  static int OwnShiftShare(int tubes);
  static QStringList RemarkLinesOf(const TBFPlan &bfPlan);

 private:
  // keys: the labels of m_rows in UTF-8, kept in step for the search.
  void Add(TLTPlanItem &item, std::vector<QByteArray> &keys);
  void MarkConflicts();

  std::vector<TLTPlanRow> m_rows;
  bool m_hasConflict = false;
  std::array<int, 4> m_totals{};
  QStringList m_remarkLines;
};

// The covered yarns that consume an item's nylon, from the covering-plan
// rows of the item's visible machines, sorted: one per line (each followed
// by CR LF) or as comma text.
QString CoveredYarnsText(const TLTPlanItem &item, const TLTPlan &ltPlan, const TBFPlanRows &bfRows,
                         bool onePerLine);
