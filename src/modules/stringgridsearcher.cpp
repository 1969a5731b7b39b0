/*
 * Maps the cells of a QTableWidget to the flat item indices TSearcher works with, and back.
 * GetItemCount rebuilds the column map (column to slot and slot to column) and the fixed row and
 * column counts, then returns rows times slots. IndexToCell and CellToIndex read that map, ItemAt
 * and the text and object getters go through IndexToCell, and IsMatch drops fixed cells using the
 * stored counts. GetItemCount must therefore run before the other calls, as it does at the start
 * of each search.
 */
#include "modules/stringgridsearcher.h"

#include <algorithm>

#include "modules/gridfixedcells.h"

TStringGridSearcher::TStringGridSearcher(QTableWidget *control, QLineEdit *searchEdit,
                                         QAbstractButton *prevButton, QAbstractButton *nextButton,
                                         QLabel *resultLabel, TGetControlFunc onGetControl,
                                         TSearchedFunc onSearched, TLocateFunc onLocate)
    : TControlSearcher(control, searchEdit, prevButton, nextButton, resultLabel,
                       std::move(onGetControl), std::move(onSearched), std::move(onLocate)) {}

TStringGridSearcher::TStringGridSearcher(QTableWidget *control) : TControlSearcher(control) {}

int TStringGridSearcher::GetItemCount() {
  const QTableWidget *grid = Control();
  if (!grid) return 0;
  // The map is rebuilt first, so the product below uses the slot count of the grid as it is now.
  BuildColumnMap(*grid);
  return grid->rowCount() * m_slotCount;
}

void TStringGridSearcher::BuildColumnMap(const QTableWidget &grid) {
  const int columns = grid.columnCount();
  // Slot count never exceeds the column count, so both vectors get one entry per column; slot
  // entries past m_slotCount stay 0.
  m_colToSlot.assign(size_t(columns), -1);
  m_slotToCol.assign(size_t(columns), 0);
  m_fixedRows = FixedRowCount(grid);
  m_fixedColumns = FixedColumnCount(grid);
  bool anyShown = false;
  // Stops at the first shown column.
  for (int c = 0; c < columns && !anyShown; ++c) anyShown = !grid.isColumnHidden(c);

  if (!anyShown) {
    // Nothing is shown: every column keeps its slot.
    m_slotCount = columns;
    for (int c = 0; c < columns; ++c) m_colToSlot[size_t(c)] = m_slotToCol[size_t(c)] = c;
    return;
  }
  m_slotCount = 0;
  for (int c = 0; c < columns; ++c) {
    // Fixed columns keep a slot even when hidden. Example: 5 columns, 1 fixed, column 2 hidden:
    // slots are col0→0, col1→1, col3→2, col4→3, m_slotCount is 4 and m_colToSlot is [0,1,-1,2,3].
    if (c < m_fixedColumns || !grid.isColumnHidden(c)) {
      m_colToSlot[size_t(c)] = m_slotCount;
      m_slotToCol[size_t(m_slotCount)] = c;
      ++m_slotCount;
    }
  }
}

// -1 for a column without a slot (hidden), which no item stands for.
int TStringGridSearcher::CellToIndex(int column, int row) const {
  if (column < 0 || size_t(column) >= m_colToSlot.size() || m_colToSlot[size_t(column)] < 0)
    return -1;
  // With the map above, column 3 of row 2 is 2*4+2 = 10. The row is not checked against the grid.
  return row * m_slotCount + m_colToSlot[size_t(column)];
}

TGridCell TStringGridSearcher::IndexToCell(int index) const {
  if (m_slotCount <= 0 || index < 0) return {};
  // Index 10 with 4 slots: slot 10%4 = 2 is column 3, row 10/4 = 2. Before any map, or for a
  // negative index, the cell is {-1,-1}.
  return {m_slotToCol[size_t(index % m_slotCount)], index / m_slotCount};
}

QTableWidgetItem *TStringGridSearcher::ItemAt(int index) const {
  const QTableWidget *grid = Control();
  const TGridCell cell = IndexToCell(index);
  // A cell without an item gives null, which the getters turn into an empty text or QVariant.
  return grid && cell.row >= 0 ? grid->item(cell.row, cell.column) : nullptr;
}

QVariant TStringGridSearcher::GetItemObject(int index) {
  const QTableWidgetItem *item = ItemAt(index);
  return item ? item->data(Qt::UserRole) : QVariant();
}

QString TStringGridSearcher::GetItemText(int index) {
  const QTableWidgetItem *item = ItemAt(index);
  return item ? item->text() : QString();
}

// Fixed counts as of the last GetItemCount, which the search calls first.
bool TStringGridSearcher::IsMatch(int index, const QStringList &words) {
  const TGridCell cell = IndexToCell(index);
  // Fixed cells still take up indices, so stepping and counts stay in grid order, but they are
  // never results.
  if (cell.column < m_fixedColumns || cell.row < m_fixedRows) return false;
  return TSearcher::IsMatch(index, words);
}
