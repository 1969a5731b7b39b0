/*
 * Paints the flag module's usage tree and its grids through two item delegates. TUsageTreeDelegate
 * lets the style draw only the icon and the background, then draws the node text in its own box
 * and the card's update date in a box beside it. TFlagGridDelegate only adjusts the style option
 * for each cell, then leaves the painting to the style. Both read per-row data through a callback
 * given at construction: the tree turns a node's kSlotRole value into a card, and the grid turns a
 * row number into a TRowLook. A null callback means no card or the default look.
 */
#include "ui/flags/flagdelegates.h"

#include <QApplication>
#include <QPainter>

#include "cards/techcard.h"
#include "ui/flags/usagetree.h"

namespace {
const QColor kSelectedText(255, 255, 0);
const QColor kSelectedBox(0, 0, 255);
const QColor kStruckText(128, 128, 128);
const QColor kDateText(128, 128, 128);
const QColor kLastCellBack(128, 255, 128);
const QColor kChangedText(255, 0, 0);
const QColor kResumedSelected(0, 240, 0);
const QColor kResumed(0, 128, 0);
// Left inset of the text inside its box.
constexpr int kTextPadding = 3;
// Added to the text width to give the width of the text box.
constexpr int kBoxExtra = 6;
// Added to the date width for the date box; sizeHint adds it three times.
constexpr int kDateExtra = 9;
}  // namespace

TUsageTreeDelegate::TUsageTreeDelegate(TCardOfSlot cardOfSlot, QObject *parent)
    : QStyledItemDelegate(parent), m_cardOfSlot(std::move(cardOfSlot)) {}

QSize TUsageTreeDelegate::sizeHint(const QStyleOptionViewItem &option,
                                   const QModelIndex &index) const {
  // The width is the base hint plus the width of "0000-00-00" in bold plus 3 × kDateExtra. The
  // height is always kItemHeight, whatever the font.
  QSize size = QStyledItemDelegate::sizeHint(option, index);
  // Room for the bold text box and the date box after it.
  QFont bold = option.font;
  bold.setBold(true);
  size.rwidth() +=
      QFontMetrics(bold).horizontalAdvance(QStringLiteral("0000-00-00")) + 3 * kDateExtra;
  size.setHeight(kItemHeight);
  return size;
}

// The default painting draws the icon (and the branch background); the text
// with its boxes is ours.
void TUsageTreeDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                               const QModelIndex &index) const {
  QStyleOptionViewItem cell(option);
  initStyleOption(&cell, index);
  const QString text = cell.text;
  const bool selected = cell.state & QStyle::State_Selected;
  // The text is emptied so the style draws only the icon and the background; the text is drawn
  // further down.
  cell.text.clear();
  // The style draws no selection here (the text box is ours), but the node
  // keeps its selected picture.
  if (selected) cell.icon = QIcon(cell.icon.pixmap(cell.decorationSize, QIcon::Selected));
  // Without the selected and focus states, the style paints no highlight and no focus frame across
  // the row.
  cell.state &= ~(QStyle::State_Selected | QStyle::State_HasFocus);
  const QStyle *style = cell.widget ? cell.widget->style() : QApplication::style();
  style->drawControl(QStyle::CE_ItemViewItem, &cell, painter, cell.widget);
  // Only the left edge of this rectangle is used, as the start of the text box.
  const QRect textRect = style->subElementRect(QStyle::SE_ItemViewItemText, &cell, cell.widget);

  const int slot = index.data(kSlotRole).toInt();
  TTechCard *card = m_cardOfSlot ? m_cardOfSlot(slot) : nullptr;
  // Only yarn-level nodes whose card is outdated are struck through. Nodes at other levels never
  // are.
  const bool struck = index.data(kLevelRole).toInt() == kYarnLevel && card && card->Outdated();

  painter->save();
  QFont font = option.font;
  font.setBold(selected);
  font.setStrikeOut(struck);
  painter->setFont(font);
  const QFontMetrics metrics(font);
  // The box spans the full row height and the text width plus kBoxExtra. A selected node is
  // measured in bold, so its box is wider.
  QRect box(textRect.left(), option.rect.top(), metrics.horizontalAdvance(text) + kBoxExtra,
            option.rect.height());
  if (selected) painter->fillRect(box, kSelectedBox);
  painter->setPen(selected ? kSelectedText
                           : (struck ? kStruckText : option.palette.color(QPalette::Text)));
  painter->drawText(box.adjusted(kTextPadding, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, text);

  // No date is drawn when the slot gives no card, for example after the card list was reloaded or
  // when there is no callback.
  if (card) {
    const QString date = card->UpdatedText();
    QFont plain = option.font;
    painter->setFont(plain);
    // The date box begins one pixel to the right of the text box and keeps the same height.
    const QRect dateBox(box.right() + 1, box.top(),
                        QFontMetrics(plain).horizontalAdvance(date) + kDateExtra, box.height());
    if (selected) painter->fillRect(dateBox, option.palette.color(QPalette::ToolTipBase));
    painter->setPen(kDateText);
    painter->drawText(dateBox.adjusted(kTextPadding, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                      date);
  }
  painter->restore();
}

TFlagGridDelegate::TFlagGridDelegate(TRowLookFunc rowLook, bool markLastCell, QObject *parent)
    : QStyledItemDelegate(parent), m_rowLook(std::move(rowLook)), m_markLastCell(markLastCell) {}

void TFlagGridDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                              const QModelIndex &index) const {
  QStyleOptionViewItem cell(option);
  initStyleOption(&cell, index);
  const bool selected = cell.state & QStyle::State_Selected;
  // Column 0 holds the row numbers, right-aligned.
  if (index.column() == 0) cell.displayAlignment = Qt::AlignRight | Qt::AlignVCenter;
  const TRowLook look = m_rowLook ? m_rowLook(index.row()) : TRowLook{};
  // With markLastCell set, the selected row's last column loses its selected state and gets the
  // green brush, so the style paints it green instead of the highlight.
  if (m_markLastCell && selected && index.column() == index.model()->columnCount() - 1) {
    cell.state &= ~QStyle::State_Selected;
    cell.backgroundBrush = kLastCellBack;
  }
  // resumed is tested after changed, so a row that is both changed and resumed is painted green.
  // The colour goes into both Text and HighlightedText, so it also holds on selected rows.
  QColor text;
  if (look.changed) text = kChangedText;
  if (look.resumed) text = selected ? kResumedSelected : kResumed;
  if (text.isValid()) {
    cell.font.setBold(true);
    cell.palette.setColor(QPalette::Text, text);
    cell.palette.setColor(QPalette::HighlightedText, text);
  }
  if (look.struck) cell.font.setStrikeOut(true);
  const QStyle *style = cell.widget ? cell.widget->style() : QApplication::style();
  style->drawControl(QStyle::CE_ItemViewItem, &cell, painter, cell.widget);
}
