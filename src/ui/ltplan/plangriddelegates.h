#pragma once
// The painting of the plan grids: one delegate per grid computes the look of
// a cell from the row flags its item carries (plangrids.h), whether it is
// selected and whether the searcher found it, and paints it. Look() is the
// whole rule set, so it can be checked without pixels.
#include <QColor>
#include <QStyledItemDelegate>
#include <functional>

class QTableWidget;

struct TCellLook {
  QColor background;  // invalid: the grid's own (row colours, selection)
  QColor text;        // invalid: the grid's own
  bool strikeOut = false;
  bool focusFrame = true;  // the dotted frame of the current cell

  bool operator==(const TCellLook &other) const = default;
};

class TPlanGridDelegate : public QStyledItemDelegate {
 public:
  // found(row, column): the searcher of the screen found that cell.
  using TFoundFunc = std::function<bool(int row, int column)>;
  TPlanGridDelegate(QTableWidget *grid, TFoundFunc found);

  virtual TCellLook Look(const QModelIndex &index, bool selected) const = 0;
  void paint(QPainter *painter, const QStyleOptionViewItem &option,
             const QModelIndex &index) const override;

 protected:
  bool Found(const QModelIndex &index) const;
  QColor ToolTipBase() const;

 private:
  TFoundFunc m_found;
};

// The covering plan: rows that need no tubes grey and struck through (but
// the note), error rows red (yellow with red text when selected), search
// hits in the tooltip colour with navy text.
class TBFPlanDelegate : public TPlanGridDelegate {
 public:
  using TPlanGridDelegate::TPlanGridDelegate;
  TCellLook Look(const QModelIndex &index, bool selected) const override;
};

// The nylon summary: every row in the colour of its time window (the
// time-slot column also when selected, keeping its normal text), search hits
// yellow when selected and in the tooltip colour otherwise; no focus frame.
class TSummaryDelegate : public TPlanGridDelegate {
 public:
  using TPlanGridDelegate::TPlanGridDelegate;
  TCellLook Look(const QModelIndex &index, bool selected) const override;
};

// The winding plan: the note column white, rows whose tube marking stands
// for two nylons red.
class TLTPlanDelegate : public TPlanGridDelegate {
 public:
  using TPlanGridDelegate::TPlanGridDelegate;
  TCellLook Look(const QModelIndex &index, bool selected) const override;
};
