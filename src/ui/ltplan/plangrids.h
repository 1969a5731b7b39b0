#pragma once
// The three plan grids are QTableWidgets filled only from the widget-free
// row lists of src/production (TBFPlanRows, TNylonSummary, TLTPlanRows).
// Column c of a row list is table column c - 1; the row numbers are the
// vertical header, so they stay 1 … n after a sort and stay in view when the
// grid scrolls sideways. A cell holds its display text, the index of its row
// in the current row list and the row's flags (the roles below), never a
// pointer into a plan. A list without rows shows one empty, unnumbered row.
#include <QList>
#include <QString>
#include <QStringList>
#include <Qt>

class QColor;
class QTableWidget;
class TBFPlanRows;
class TNylonSummary;
class TLTPlanRows;

// Item data roles of the plan grids.
inline constexpr int kRowIndexRole = Qt::UserRole;      // index in the row list
inline constexpr int kRowFlagsRole = Qt::UserRole + 1;  // TRowFlag bits
inline constexpr int kPeriodRole = Qt::UserRole + 2;    // summary: the window's colour index

enum TRowFlag {
  rfHasRow = 1,     // the cell belongs to a row of the list (not the empty row)
  rfError = 2,      // covering plan: the check note counts as an error
  rfErrorRow = 4,   // covering plan: painted as an error row
  rfGreyed = 8,     // covering plan: needs no tubes (grey, struck through)
  rfConflict = 16,  // winding plan: the tube marking also stands for another nylon
};

// Titles, widths (0: the default width) and text alignment of the columns.
struct TGridColumn {
  QString title;
  int width = 0;
  Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter;
};
QList<TGridColumn> BFPlanColumns();
QList<TGridColumn> SummaryColumns();
QList<TGridColumn> LTPlanColumns(const QStringList &titles);

// Sets the columns, fonts, row height and colours of a plan grid; a header
// click sorts by that column (the grid's own sorting stays off).
void SetupPlanGrid(QTableWidget &grid, const QList<TGridColumn> &columns, int rowHeight,
                   const QColor &base, const QColor &alternate);
// Titles only (the winding plan's shift titles change with the date).
void SetColumnTitles(QTableWidget &grid, const QStringList &titles);

// The fills; a null list gives the empty row. Each clears the sort indicator.
void FillBFPlanGrid(QTableWidget &grid, const TBFPlanRows *rows);
void FillSummaryGrid(QTableWidget &grid, const TNylonSummary *rows);
void FillLTPlanGrid(QTableWidget &grid, const TLTPlanRows *rows);
// The total row under the winding plan (hidden without rows): the row count
// as its vertical header, "合计" under the first three columns, the totals.
void FillLTPlanSum(QTableWidget &sum, const TLTPlanRows *rows);

// Merged time-slot cells of the summary: spans over runs of equal texts in
// the first column, in the order shown (after every fill and every sort).
void UpdateSummarySpans(QTableWidget &grid);

// Header-click sorting: the column of the indicator (-1: not sorted).
int SortColumn(const QTableWidget &grid);
// Sorts by a clicked column in the order its header indicator shows
// (ascending at the first click, turned at each further one).
void SortByHeaderClick(QTableWidget &grid, int column);
void SortGrid(QTableWidget &grid, int column, Qt::SortOrder order);

// The index in the row list of a table row, -1 for the empty row.
int RowIndexOf(const QTableWidget &grid, int row);
