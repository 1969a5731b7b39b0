#pragma once
// Fixed rows and columns of a QTableWidget used as a string grid: leading
// rows (a title row kept in the cells) and leading columns (a row-number
// column) that are not data. A QTableWidget has no such notion, so a grid
// declares them through two dynamic properties; a grid that declares none
// has none (its titles live in the header views).
class QTableWidget;

inline constexpr char kFixedRowCountProperty[] = "fixedRowCount";
inline constexpr char kFixedColumnCountProperty[] = "fixedColumnCount";

int FixedRowCount(const QTableWidget &grid);
int FixedColumnCount(const QTableWidget &grid);
void SetFixedRowCount(QTableWidget &grid, int count);
void SetFixedColumnCount(QTableWidget &grid, int count);
