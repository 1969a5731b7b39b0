#include "ui/ltplan/plangrids.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QTableWidget>

#include "production/bfplanrows.h"
#include "production/ltplanrows.h"
#include "production/nylonsummary.h"
#include "ui/ltplan/planlook.h"

namespace {

constexpr Qt::Alignment kLeft = Qt::AlignLeft | Qt::AlignVCenter;
constexpr Qt::Alignment kCentre = Qt::AlignCenter;
constexpr Qt::Alignment kRight = Qt::AlignRight | Qt::AlignVCenter;
const QString kTotalCaption = QStringLiteral("合计");

// Summary rows: 19 px per line of the machines text at a 16 px font, plus 20.
constexpr int kSummaryLineHeight = 19;
constexpr int kSummaryRowPadding = 20;

QList<TGridColumn> ColumnsOf(const QStringList &titles, const QList<int> &widths,
                             const QList<Qt::Alignment> &alignments) {
  QList<TGridColumn> columns;
  for (qsizetype c = 0; c < titles.size(); ++c)
    columns.append({titles.at(c), widths.value(c), alignments.value(c, kLeft)});
  return columns;
}

QTableWidgetItem *MakeItem(const QString &text, int rowIndex, int flags, Qt::Alignment alignment) {
  auto *item = new QTableWidgetItem(text);
  item->setData(kRowIndexRole, rowIndex);
  item->setData(kRowFlagsRole, flags);
  item->setTextAlignment(alignment);
  item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
  return item;
}

Qt::Alignment AlignmentOf(const QTableWidget &grid, int column) {
  const QTableWidgetItem *header = grid.horizontalHeaderItem(column);
  return header ? Qt::Alignment(header->data(Qt::UserRole).toInt()) : kLeft;
}

// Starts a fill: no rows, no sort indicator, updates suspended until the
// returned guard goes.
struct TFillScope {
  QTableWidget &grid;
  explicit TFillScope(QTableWidget &g) : grid(g) {
    grid.setUpdatesEnabled(false);
    grid.clearSpans();
    grid.setRowCount(0);
    grid.horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
  }
  ~TFillScope() { grid.setUpdatesEnabled(true); }
};

// One empty data row without a number.
void AddEmptyRow(QTableWidget &grid) {
  grid.setRowCount(1);
  grid.setVerticalHeaderItem(0, new QTableWidgetItem(QString()));
  for (int c = 0; c < grid.columnCount(); ++c)
    grid.setItem(0, c, MakeItem(QString(), -1, 0, AlignmentOf(grid, c)));
}

void FillRow(QTableWidget &grid, int row, const QStringList &texts, int rowIndex, int flags) {
  for (int c = 0; c < grid.columnCount(); ++c)
    grid.setItem(row, c, MakeItem(texts.value(c), rowIndex, flags, AlignmentOf(grid, c)));
}

}  // namespace

// The current batch is 104 pixels wide so that a ten-character batch number
// such as "A251200115" is not cut short.
QList<TGridColumn> BFPlanColumns() {
  return ColumnsOf(TBFPlanRows::ColumnTitles(),
                   {120, 104, 96, 0, 96, 150, 96, 150, 0, 0, 100, 0, 160, 0, 400},
                   {kLeft, kLeft, kCentre, kCentre, kCentre, kLeft, kCentre, kLeft, kCentre,
                    kCentre, kLeft, kCentre, kCentre, kLeft, kLeft});
}

QList<TGridColumn> SummaryColumns() {
  return ColumnsOf(TNylonSummary::ColumnTitles(), {150, 200, 0, 120, 96, 900},
                   {kCentre, kLeft, kCentre, kLeft, kRight, kLeft});
}

// The note takes the rest of the grid's width (its header stretches the last
// column): a fixed 600 pixels would not fit beside the plan columns on a
// 1366 x 768 screen, and moving to the note cell would scroll them away.
QList<TGridColumn> LTPlanColumns(const QStringList &titles) {
  return ColumnsOf(titles, {200, 48, 100, 90, 90, 90, 90, 0},
                   {kLeft, kCentre, kLeft, kRight, kRight, kRight, kRight, kLeft});
}

void SetupPlanGrid(QTableWidget &grid, const QList<TGridColumn> &columns, int rowHeight,
                   const QColor &base, const QColor &alternate) {
  grid.setColumnCount(int(columns.size()));
  grid.setFont(GridFont());
  QFont titleFont = GridFont();
  titleFont.setBold(true);
  grid.horizontalHeader()->setFont(titleFont);
  // Room for the two-line titles ("运行\r\n包纱捻向") in whichever font stands in.
  grid.horizontalHeader()->setMinimumHeight(2 * QFontMetrics(titleFont).height() + 8);
  grid.verticalHeader()->setFont(GridFont());
  grid.verticalHeader()->setDefaultAlignment(Qt::AlignRight | Qt::AlignVCenter);
  grid.verticalHeader()->setDefaultSectionSize(rowHeight);
  grid.verticalHeader()->setSectionResizeMode(QHeaderView::Interactive);
  grid.horizontalHeader()->setSectionsClickable(true);
  grid.horizontalHeader()->setSortIndicatorShown(true);
  grid.horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
  grid.horizontalHeader()->setHighlightSections(false);
  grid.setSortingEnabled(false);
  grid.setWordWrap(false);
  for (int c = 0; c < columns.size(); ++c) {
    auto *header = new QTableWidgetItem(columns[c].title);
    header->setData(Qt::UserRole, int(columns[c].alignment));
    grid.setHorizontalHeaderItem(c, header);
    if (columns[c].width > 0) grid.setColumnWidth(c, columns[c].width);
  }
  QPalette palette = grid.palette();
  palette.setColor(QPalette::Base, base);
  palette.setColor(QPalette::AlternateBase, alternate);
  grid.setPalette(palette);
  grid.setAlternatingRowColors(true);
  QObject::connect(grid.horizontalHeader(), &QHeaderView::sectionClicked, &grid,
                   [&grid](int column) { SortByHeaderClick(grid, column); });
}

void SetColumnTitles(QTableWidget &grid, const QStringList &titles) {
  for (int c = 0; c < grid.columnCount() && c < titles.size(); ++c)
    if (QTableWidgetItem *header = grid.horizontalHeaderItem(c)) header->setText(titles.at(c));
}

void FillBFPlanGrid(QTableWidget &grid, const TBFPlanRows *rows) {
  TFillScope fill(grid);
  if (!rows || rows->Rows().empty()) return AddEmptyRow(grid);
  grid.setRowCount(int(rows->Rows().size()));
  int index = 0;
  for (const TBFPlanRow &row : rows->Rows()) {
    const QStringList texts(row.Cells.begin() + 1, row.Cells.end());
    const int flags = rfHasRow | (row.Error ? rfError : 0) | (row.ErrorRow ? rfErrorRow : 0) |
                      (row.Greyed ? rfGreyed : 0);
    FillRow(grid, index, texts, index, flags);
    ++index;
  }
}

void FillSummaryGrid(QTableWidget &grid, const TNylonSummary *rows) {
  {
    TFillScope fill(grid);
    if (!rows || rows->Rows().empty()) return AddEmptyRow(grid);
    grid.setRowCount(int(rows->Rows().size()));
    int index = 0;
    for (const TNylonSummaryRow &row : rows->Rows()) {
      const QStringList texts(row.Cells.begin() + 1, row.Cells.end());
      FillRow(grid, index, texts, index, rfHasRow);
      for (int c = 0; c < grid.columnCount(); ++c)
        grid.item(index, c)->setData(kPeriodRole, row.PeriodIndex);
      grid.setRowHeight(index, row.MachineLines * kSummaryLineHeight + kSummaryRowPadding);
      ++index;
    }
  }
  UpdateSummarySpans(grid);
}

void FillLTPlanGrid(QTableWidget &grid, const TLTPlanRows *rows) {
  TFillScope fill(grid);
  if (!rows || rows->Rows().empty()) return AddEmptyRow(grid);
  grid.setRowCount(int(rows->Rows().size()));
  int index = 0;
  for (const TLTPlanRow &row : rows->Rows()) {
    QStringList texts;
    for (int c = lcTwistSpec; c < lcColumnCount; ++c) texts.append(row.Cell(c));
    FillRow(grid, index, texts, index, rfHasRow | (row.Conflict ? rfConflict : 0));
    for (int c = lcTotal; c <= lcShift3; ++c) grid.item(index, c - 1)->setFont(NumberFont());
    // The note is the one cell the operator may change.
    QTableWidgetItem *note = grid.item(index, lcNote - 1);
    note->setFlags(note->flags() | Qt::ItemIsEditable);
    ++index;
  }
}

void FillLTPlanSum(QTableWidget &sum, const TLTPlanRows *rows) {
  const QStringList cells = rows ? rows->TotalCells() : QStringList();
  sum.setVisible(!cells.isEmpty());
  if (cells.isEmpty()) return;
  sum.setUpdatesEnabled(false);
  sum.setRowCount(1);
  sum.setVerticalHeaderItem(0, new QTableWidgetItem(cells.at(0)));
  for (int c = 0; c < sum.columnCount(); ++c) {
    auto *item = MakeItem(cells.value(c + 1), -1, 0, c == 0 ? kCentre : kRight);
    sum.setItem(0, c, item);
  }
  sum.setUpdatesEnabled(true);
}

void UpdateSummarySpans(QTableWidget &grid) {
  grid.clearSpans();
  QStringList texts;
  for (int r = 0; r < grid.rowCount(); ++r) {
    const QTableWidgetItem *item = grid.item(r, ncWindow - 1);
    texts.append(item ? item->text() : QString());
  }
  for (const TRowRun &run : TNylonSummary::MergedRuns(texts))
    if (RowIndexOf(grid, run.first) >= 0)
      grid.setSpan(run.first, ncWindow - 1, run.last - run.first + 1, 1);
}

int SortColumn(const QTableWidget &grid) { return grid.horizontalHeader()->sortIndicatorSection(); }

// The header has already turned its indicator: ascending for a new column,
// the other way round for the same one.
void SortByHeaderClick(QTableWidget &grid, int column) {
  grid.sortItems(column, grid.horizontalHeader()->sortIndicatorOrder());
}

void SortGrid(QTableWidget &grid, int column, Qt::SortOrder order) {
  grid.horizontalHeader()->setSortIndicator(column, order);
  grid.sortItems(column, order);
}

int RowIndexOf(const QTableWidget &grid, int row) {
  const QTableWidgetItem *item = grid.item(row, 0);
  return item ? item->data(kRowIndexRole).toInt() : -1;
}
