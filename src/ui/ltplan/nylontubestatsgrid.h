#pragma once
// TNylonTubeStatsGrid: shows TNylonTubeStats in the grid sgNylonTubeStats
// (a QTableWidget used as a string grid: header row and label column kept in
// the cells as fixed cells). The cell look: fixed cells centred in the title
// font, numbers right-aligned in Times New Roman, totals (last row, columns
// headed "…合计") bold, days outside the month grey, the total row in the
// fixed colour.
#include <QColor>

class QTableWidget;
class TNylonTubeStats;

class TNylonTubeStatsGrid {
 public:
  static constexpr int kDefaultColumnWidth = 64;
  static constexpr int kFirstColumnWidth = 36;  // before the first fill
  // Alternate rows: RGB(234,234,234).
  static QColor AlternateRowColour() { return QColor(234, 234, 234); }

  // Once, for a new grid: fixed cells, fonts, colours, header row height
  // (1.8 × the default row height), cell look.
  static void Setup(QTableWidget &grid);
  // Lays out the month's columns and fills the rows; sumOnly hides the day
  // columns.
  static void Fill(QTableWidget &grid, const TNylonTubeStats &stats, bool sumOnly);
  // Every column whose header does not contain "合计" (the days) is hidden
  // or shown again at the default width.
  static void SetSumOnly(QTableWidget &grid, bool sumOnly);
  // Does the column hold a day of the shown month (not greyed)?
  static bool InMonth(const QTableWidget &grid, int column);
};
