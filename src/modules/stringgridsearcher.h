#pragma once
// TStringGridSearcher: searches the cells of a QTableWidget. Items run row by
// row, left to right over the columns that have a slot: every column, or,
// when some columns are hidden, the fixed columns and the shown ones. So a
// cell's item index is row * SlotCount + slot of its column, and the cells
// of hidden columns are never tested. Fixed rows and columns (see
// gridfixedcells.h) count as items but never match. The column map is
// rebuilt at every GetItemCount, that is at every search.
#include <QTableWidget>
#include <vector>

#include "modules/searcher.h"

struct TGridCell {
  int column = -1;
  int row = -1;
  bool operator==(const TGridCell &) const = default;
};

class TStringGridSearcher : public TControlSearcher<QTableWidget> {
 public:
  TStringGridSearcher(QTableWidget *control, QLineEdit *searchEdit, QAbstractButton *prevButton,
                      QAbstractButton *nextButton, QLabel *resultLabel,
                      TGetControlFunc onGetControl = {}, TSearchedFunc onSearched = {},
                      TLocateFunc onLocate = {});
  explicit TStringGridSearcher(QTableWidget *control);

  int GetItemCount() override;
  QVariant GetItemObject(int index) override;  // the cell's Qt::UserRole data
  QString GetItemText(int index) override;
  bool IsMatch(int index, const QStringList &words) override;

  // For cells of columns that have a slot (the only ones a grid shows);
  // -1 for any other column.
  int CellToIndex(int column, int row) const;
  TGridCell IndexToCell(int index) const;

  int SlotCount() const { return m_slotCount; }
  const std::vector<int> &ColToSlot() const { return m_colToSlot; }  // -1: hidden column
  const std::vector<int> &SlotToCol() const { return m_slotToCol; }

 private:
  void BuildColumnMap(const QTableWidget &grid);
  QTableWidgetItem *ItemAt(int index) const;

  int m_slotCount = 0;
  int m_fixedRows = 0;
  int m_fixedColumns = 0;
  std::vector<int> m_colToSlot;
  std::vector<int> m_slotToCol;
};
