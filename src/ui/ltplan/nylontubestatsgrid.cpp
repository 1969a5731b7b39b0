/*
 * Helpers that turn a QTableWidget into the statistics grid. Setup() runs once on a new grid:
 * fixed header row and label column, fonts, alternate row colour, and the TStatsCellLook delegate.
 * Fill() rebuilds the whole layout from the stats. Row 0 holds the column headers, each flagged
 * with its in-month state under kInMonthRole. The stats rows follow, and the total row comes last.
 * The delegate, SetSumOnly() and InMonth() work only from positions and those header cells, so
 * they depend on Fill() having placed the headers in row 0.
 */
#include "ui/ltplan/nylontubestatsgrid.h"

#include <QHeaderView>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTableWidget>

#include "modules/gridfixedcells.h"
#include "production/nylontubestats.h"

namespace {

// Written by Fill() on each header cell; InMonth() reads it back.
constexpr int kInMonthRole = Qt::UserRole;  // on header cells of the month's days
const QString kTotalMark = QStringLiteral("合计");

QFont TitleFont() {
  QFont font(QStringLiteral("微软雅黑 Light"));
  font.setPixelSize(16);
  return font;
}

QFont NumberFont(const QFont &gridFont) {
  QFont font(gridFont);
  font.setFamily(QStringLiteral("Times New Roman"));
  return font;
}

// A column without a header cell counts as not a total.
bool IsTotalColumn(const QTableWidget &grid, int column) {
  const QTableWidgetItem *header = grid.item(0, column);
  return header && header->text().contains(kTotalMark);
}

// The cell look of the statistics grid, decided per cell when it is drawn
// (the selection changes the grey of the neighbour months' days).
class TStatsCellLook : public QStyledItemDelegate {
 public:
  explicit TStatsCellLook(QTableWidget &grid) : QStyledItemDelegate(&grid), m_grid(grid) {}

  QString displayText(const QVariant &value, const QLocale &locale) const override {
    // Headers are kept with CR LF; the item view breaks lines at LF.
    return QStyledItemDelegate::displayText(value.toString().remove(QLatin1Char('\r')), locale);
  }

  void paint(QPainter *painter, const QStyleOptionViewItem &option,
             const QModelIndex &index) const override {
    // Fixed cells and the last row get the button colour underneath the normal painting.
    const bool fixed = index.row() == 0 || index.column() == 0;
    if (fixed || index.row() == m_grid.rowCount() - 1)
      painter->fillRect(option.rect, m_grid.palette().color(QPalette::Button));
    // initStyleOption() clears the item background of these cells, so this fill is not painted
    // over.
    QStyledItemDelegate::paint(painter, option, index);
  }

 protected:
  void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override {
    QStyledItemDelegate::initStyleOption(option, index);
    const int row = index.row();
    const int column = index.column();
    const bool fixed = row == 0 || column == 0;
    const bool total = row == m_grid.rowCount() - 1 || IsTotalColumn(m_grid, column);
    option->displayAlignment = (fixed ? Qt::AlignHCenter : Qt::AlignRight) | Qt::AlignVCenter;
    option->font = fixed ? TitleFont() : NumberFont(m_grid.font());
    option->font.setBold(total);
    // Fixed cells never show the selection.
    if (fixed) option->state &= ~QStyle::State_Selected;
    // Greying applies only to non-total cells past the label column whose header is not in the
    // month. A cell that is selected without focus gets the lighter grey (192); every other case
    // gets 160. Text and HighlightedText are both set, so a selected cell stays grey.
    if (!total && column > 0 && !TNylonTubeStatsGrid::InMonth(m_grid, column)) {
      const bool selected = option->state & QStyle::State_Selected;
      const bool focused = option->state & QStyle::State_HasFocus;
      const QColor grey = selected && !focused ? QColor(192, 192, 192) : QColor(160, 160, 160);
      option->palette.setColor(QPalette::Text, grey);
      option->palette.setColor(QPalette::HighlightedText, grey);
    }
    if (row == m_grid.rowCount() - 1 || fixed) option->backgroundBrush = Qt::NoBrush;
  }

 private:
  QTableWidget &m_grid;
};

QTableWidgetItem *Cell(const QString &text) {
  auto *item = new QTableWidgetItem(text);
  // No ItemIsEditable flag, so cells can be selected but not edited.
  item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
  return item;
}

// With the default width of 64: a day is 64, or 0 when only sums show; a week is 72; a month is
// 96; a label is 64.
int ColumnWidth(const TStatsColumn &column, bool sumOnly) {
  constexpr int w = TNylonTubeStatsGrid::kDefaultColumnWidth;
  switch (column.Kind) {
    case TStatsColumnKind::Day:
      return sumOnly ? 0 : w;
    case TStatsColumnKind::Week:
      return w + 8;
    case TStatsColumnKind::Month:
      return w * 3 / 2;
    case TStatsColumnKind::Label:
      break;
  }
  return w;
}

}  // namespace

void TNylonTubeStatsGrid::Setup(QTableWidget &grid) {
  // One fixed row and one fixed column, for the headers and the row labels.
  SetFixedRowCount(grid, 1);
  SetFixedColumnCount(grid, 1);
  grid.horizontalHeader()->hide();
  grid.verticalHeader()->hide();
  // A minimum of 0 lets SetSumOnly() shrink the day columns to zero width.
  grid.horizontalHeader()->setMinimumSectionSize(0);
  grid.horizontalHeader()->setDefaultSectionSize(kDefaultColumnWidth);
  // The numbers as large as the labels, for a shift leader's screen.
  QFont font = grid.font();
  // The grid's numbers take the title font's 16 px.
  font.setPixelSize(TitleFont().pixelSize());
  grid.setFont(font);
  grid.setWordWrap(false);
  grid.setEditTriggers(QAbstractItemView::NoEditTriggers);
  grid.setAlternatingRowColors(true);
  QPalette palette = grid.palette();
  palette.setColor(QPalette::AlternateBase, AlternateRowColour());
  grid.setPalette(palette);
  grid.setItemDelegate(new TStatsCellLook(grid));
  // Two rows and one column until the first Fill().
  grid.setRowCount(2);
  grid.setColumnCount(1);
  grid.setColumnWidth(0, kFirstColumnWidth);
  // Headers can hold two lines, so row 0 is 1.8 times the default row height.
  grid.setRowHeight(0, grid.verticalHeader()->defaultSectionSize() * 18 / 10);
}

void TNylonTubeStatsGrid::Fill(QTableWidget &grid, const TNylonTubeStats &stats, bool sumOnly) {
  // Painting is held off while the grid is rebuilt and turned back on at the end.
  grid.setUpdatesEnabled(false);
  const auto &columns = stats.Columns();
  const int rows = int(stats.Rows().size());
  grid.clearContents();
  grid.setColumnCount(int(columns.size()));
  // Two rows more than the stats: the header row and the total row.
  grid.setRowCount(rows + 2);
  for (int c = 0; c < int(columns.size()); ++c) {
    QTableWidgetItem *header = Cell(columns[size_t(c)].Header);
    header->setData(kInMonthRole, columns[size_t(c)].InMonth);
    grid.setItem(0, c, header);
    // Unhides columns that an earlier SetSumOnly() hid, since column indices are reused.
    grid.setColumnHidden(c, false);
    grid.setColumnWidth(c, ColumnWidth(columns[size_t(c)], sumOnly));
  }
  // 7/2 of a CJK character in the grid's own font, which sets the size of
  // every cell: "10管" fits.
  grid.setColumnWidth(0, 7 * grid.fontMetrics().horizontalAdvance(QStringLiteral("啊")) / 2);
  auto fillRow = [&](int r, const TStatsRow &row) {
    grid.setItem(r, 0, Cell(row.Label));
    // Column 0 has the label; row.Text(c) is indexed by the grid column itself.
    for (int c = 1; c < int(columns.size()); ++c) grid.setItem(r, c, Cell(row.Text(c)));
  };
  // Stats row r goes to grid row r + 1; the total follows in row rows + 1.
  for (int r = 0; r < rows; ++r) fillRow(r + 1, stats.Rows()[size_t(r)]);
  fillRow(rows + 1, stats.Total());
  // This sets every column not headed "合计" to 64 or 0, so the ColumnWidth() widths last only on
  // the 合计 columns.
  SetSumOnly(grid, sumOnly);
  grid.setUpdatesEnabled(true);
}

void TNylonTubeStatsGrid::SetSumOnly(QTableWidget &grid, bool sumOnly) {
  for (int c = 1; c < grid.columnCount(); ++c) {
    // Columns headed "合计" keep whatever width they have.
    if (IsTotalColumn(grid, c)) continue;
    grid.setColumnWidth(c, sumOnly ? 0 : kDefaultColumnWidth);
    grid.setColumnHidden(c, sumOnly);
  }
}

bool TNylonTubeStatsGrid::InMonth(const QTableWidget &grid, int column) {
  const QTableWidgetItem *header = grid.item(0, column);
  // A column with no header cell is not in the month.
  return header && header->data(kInMonthRole).toBool();
}
