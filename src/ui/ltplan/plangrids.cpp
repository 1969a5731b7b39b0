#include "ui/ltplan/plangrids.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QSignalBlocker>
#include <QTableWidget>
#include <array>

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

// A cell of a plan grid. Its text and the roles the delegates paint by are
// members answered by data(), not entries of QTableWidgetItem's role list:
// a fill makes thousands of cells, and each setData would add a variant to
// that list (and notify the model once the cell is in the grid). A value set
// later through setData (an edited note) is the base's and wins.
class TPlanCell : public QTableWidgetItem {
 public:
  struct TLook {
    TLook(int flags = 0, Qt::Alignment alignment = kLeft, int period = 0, QVariant font = {})
        : flags(flags), alignment(alignment), period(period), font(std::move(font)) {}
    int flags;
    Qt::Alignment alignment;
    int period;
    QVariant font;  // a QFont; none: the grid's font
  };
  TPlanCell(const QString &text, int rowIndex, const TLook &look)
      : QTableWidgetItem(UserType), m_text(text), m_rowIndex(rowIndex), m_look(look) {
    setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
  }

  QVariant data(int role) const override {
    const QVariant set = QTableWidgetItem::data(role);
    if (set.isValid()) return set;
    switch (role) {
      case Qt::DisplayRole:
      case Qt::EditRole:
        return m_text;
      case Qt::TextAlignmentRole:
        return int(m_look.alignment);
      case Qt::FontRole:
        return m_look.font;
      case kRowIndexRole:
        return m_rowIndex;
      case kRowFlagsRole:
        return m_look.flags;
      case kPeriodRole:
        return m_look.period;
      default:
        return {};
    }
  }

  QTableWidgetItem *clone() const override { return new TPlanCell(*this); }

 private:
  QString m_text;
  int m_rowIndex;
  TLook m_look;
};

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

// The cells of one fill, put in while the model's signals are held: the
// view has just been told of the new rows and lays them out anew anyway, so
// one dataChanged over the filled rows replaces one per cell.
class TCellBatch {
 public:
  explicit TCellBatch(QTableWidget &grid) : m_grid(grid), m_blocker(grid.model()) {
    for (int c = 0; c < grid.columnCount(); ++c) m_alignments.append(AlignmentOf(grid, c));
  }
  ~TCellBatch() {
    m_blocker.unblock();
    const QAbstractItemModel *model = m_grid.model();
    const int rows = m_grid.rowCount(), columns = m_grid.columnCount();
    if (rows > 0 && columns > 0)
      emit m_grid.model()->dataChanged(model->index(0, 0), model->index(rows - 1, columns - 1));
  }
  TCellBatch(const TCellBatch &) = delete;
  TCellBatch &operator=(const TCellBatch &) = delete;

  int ColumnCount() const { return int(m_alignments.size()); }
  // A cell with the column's alignment.
  TPlanCell *Put(int row, int column, const QString &text, int rowIndex, TPlanCell::TLook look) {
    look.alignment = m_alignments.at(column);
    auto *cell = new TPlanCell(text, rowIndex, look);
    m_grid.setItem(row, column, cell);
    return cell;
  }

 private:
  QTableWidget &m_grid;
  QSignalBlocker m_blocker;
  QList<Qt::Alignment> m_alignments;
};

// Table column c shows cell c + 1 of a row list's row (cell 0 is unused).
template <size_t N>
const QString &CellText(const std::array<QString, N> &cells, int column) {
  static const QString none;
  return size_t(column) + 1 < N ? cells[size_t(column) + 1] : none;
}

// One empty data row without a number.
void AddEmptyRow(QTableWidget &grid) {
  grid.setRowCount(1);
  grid.setVerticalHeaderItem(0, new QTableWidgetItem(QString()));
  TCellBatch batch(grid);
  for (int c = 0; c < batch.ColumnCount(); ++c) batch.Put(0, c, QString(), -1, {});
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
  TCellBatch batch(grid);
  int index = 0;
  for (const TBFPlanRow &row : rows->Rows()) {
    const int flags = rfHasRow | (row.Error ? rfError : 0) | (row.ErrorRow ? rfErrorRow : 0) |
                      (row.Greyed ? rfGreyed : 0);
    for (int c = 0; c < batch.ColumnCount(); ++c)
      batch.Put(index, c, CellText(row.Cells, c), index, {flags});
    ++index;
  }
}

void FillSummaryGrid(QTableWidget &grid, const TNylonSummary *rows) {
  {
    TFillScope fill(grid);
    if (!rows || rows->Rows().empty()) return AddEmptyRow(grid);
    grid.setRowCount(int(rows->Rows().size()));
    int index = 0;
    for (const TNylonSummaryRow &row : rows->Rows())
      grid.setRowHeight(index++, row.MachineLines * kSummaryLineHeight + kSummaryRowPadding);
    TCellBatch batch(grid);
    index = 0;
    for (const TNylonSummaryRow &row : rows->Rows()) {
      TPlanCell::TLook look{rfHasRow};
      look.period = row.PeriodIndex;
      for (int c = 0; c < batch.ColumnCount(); ++c)
        batch.Put(index, c, CellText(row.Cells, c), index, look);
      ++index;
    }
  }
  UpdateSummarySpans(grid);
}

void FillLTPlanGrid(QTableWidget &grid, const TLTPlanRows *rows) {
  TFillScope fill(grid);
  if (!rows || rows->Rows().empty()) return AddEmptyRow(grid);
  grid.setRowCount(int(rows->Rows().size()));
  const QVariant numberFont = NumberFont();
  TCellBatch batch(grid);
  int index = 0;
  for (const TLTPlanRow &row : rows->Rows()) {
    TPlanCell::TLook look{rfHasRow | (row.Conflict ? rfConflict : 0)};
    for (int c = 0; c < batch.ColumnCount(); ++c) {
      const int column = c + 1;  // of the row list
      look.font = column >= lcTotal && column <= lcShift3 ? numberFont : QVariant();
      TPlanCell *cell =
          batch.Put(index, c, column < lcColumnCount ? row.Cell(column) : QString(), index, look);
      // The note is the one cell the operator may change.
      if (column == lcNote) cell->setFlags(cell->flags() | Qt::ItemIsEditable);
    }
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
  for (int c = 0; c < sum.columnCount(); ++c)
    sum.setItem(0, c, new TPlanCell(cells.value(c + 1), -1, {0, c == 0 ? kCentre : kRight}));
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
