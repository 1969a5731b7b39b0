/*
 * Paints each plan grid cell from a look that the subclass computes. paint() copies the view's
 * style option and asks Look() for the background, text colour, strike-out and focus frame. It
 * applies them to the copy and hands it to the widget's style. The three Look() overrides read the
 * row flags under kRowFlagsRole and the search callback through Found(), so a rule checked later
 * in an override overwrites the colours an earlier one set.
 */
#include "ui/ltplan/plangriddelegates.h"

#include <QApplication>
#include <QPainter>
#include <QTableWidget>

#include "production/bfplanrows.h"
#include "production/ltplanrows.h"
#include "production/nylonsummary.h"
#include "ui/ltplan/plangrids.h"
#include "ui/ltplan/planlook.h"

namespace {
const QColor kRed(255, 0, 0);
const QColor kConflictRed(240, 0, 0);
const QColor kYellow(255, 255, 0);
const QColor kNavy(0, 0, 128);
const QColor kGrey(128, 128, 128);
const QColor kLightGrey(192, 192, 192);
const QColor kWhite(255, 255, 255);

// An item without a flags value gives 0, so its cell counts as not belonging to a row and every
// override leaves it plain.
int FlagsOf(const QModelIndex &index) { return index.data(kRowFlagsRole).toInt(); }
}  // namespace

TPlanGridDelegate::TPlanGridDelegate(QTableWidget *grid, TFoundFunc found)
    : QStyledItemDelegate(grid), m_found(std::move(found)) {}

bool TPlanGridDelegate::Found(const QModelIndex &index) const {
  // An empty callback finds no cell.
  return m_found && m_found(index.row(), index.column());
}

QColor TPlanGridDelegate::ToolTipBase() const {
  return QApplication::palette().color(QPalette::ToolTipBase);
}

void TPlanGridDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                              const QModelIndex &index) const {
  QStyleOptionViewItem cell(option);
  initStyleOption(&cell, index);
  const bool selected = cell.state & QStyle::State_Selected;
  const TCellLook look = Look(index, selected);
  if (!look.focusFrame) cell.state &= ~QStyle::State_HasFocus;
  if (look.strikeOut) cell.font.setStrikeOut(true);
  if (look.background.isValid()) {
    // Our own background replaces the selection colour; the text then
    // takes the normal text role.
    cell.state &= ~QStyle::State_Selected;
    cell.backgroundBrush = look.background;
    cell.palette.setColor(QPalette::Text,
                          look.text.isValid() ? look.text : option.palette.color(QPalette::Text));
  } else if (look.text.isValid()) {
    // With only a text colour, a selected cell keeps the selection background, so the colour goes
    // to the role the style draws selected text with.
    cell.palette.setColor(selected ? QPalette::HighlightedText : QPalette::Text, look.text);
  }
  const QWidget *widget = cell.widget;
  // Falls back to the application style when the option carries no widget.
  QStyle *style = widget ? widget->style() : QApplication::style();
  style->drawControl(QStyle::CE_ItemViewItem, &cell, painter, widget);
}

TCellLook TBFPlanDelegate::Look(const QModelIndex &index, bool selected) const {
  TCellLook look;
  const int flags = FlagsOf(index);
  if (!(flags & rfHasRow)) return look;
  if ((flags & rfGreyed) && index.column() != bcNote - 1) {
    look.text = selected ? kLightGrey : kGrey;
    look.strikeOut = true;
  }
  // Error colours come after the grey, so a selected greyed error row gets red text on yellow and
  // stays struck out.
  if (flags & rfErrorRow) {
    look.background = selected ? kYellow : kRed;
    if (selected) look.text = kRed;
  }
  // Checked last: a found error row shows the tooltip colour with navy text instead of red.
  if (Found(index)) {
    look.background = ToolTipBase();
    look.text = kNavy;
  }
  return look;
}

TCellLook TSummaryDelegate::Look(const QModelIndex &index, bool selected) const {
  TCellLook look;
  look.focusFrame = false;
  if (!(FlagsOf(index) & rfHasRow)) return look;
  const bool slotColumn = index.column() == ncWindow - 1;
  if (slotColumn || !selected)
    look.background = ToColour(TNylonSummary::PeriodColour(index.data(kPeriodRole).toInt()));
  if (Found(index)) {
    look.background = selected ? kYellow : ToolTipBase();
    look.text = kNavy;
  }
  return look;
}

TCellLook TLTPlanDelegate::Look(const QModelIndex &index, bool selected) const {
  TCellLook look;
  if (index.column() == lcNote - 1) look.background = kWhite;
  // Conflict overrides the white note background, so a conflicting row is red in every column.
  if (FlagsOf(index) & rfConflict) look.background = selected ? kRed : kConflictRed;
  return look;
}
