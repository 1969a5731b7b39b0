/*
 * Paints each line of the card list itself. paint asks the isFound callback whether the row is a
 * search hit, gets the background and text colours from Colours, fills the background only when
 * one is given, and draws the display text indented by kTextIndent. sizeHint keeps the style's
 * width but fixes every line at kItemHeight.
 */
#include "ui/techcards/cardlistdelegate.h"

#include <QPainter>
#include <QToolTip>

namespace {
const QColor kFoundSelected(255, 255, 0);  // yellow
const QColor kFoundText(0, 0, 128);        // navy
}  // namespace

TCardListDelegate::TCardListDelegate(std::function<bool(int row)> isFound, QObject *parent)
    : QStyledItemDelegate(parent), m_isFound(std::move(isFound)) {}

TCardListDelegate::TLineColours TCardListDelegate::Colours(const QPalette &palette, bool found,
                                                           bool selected) {
  // Being found outranks being selected: a found line never gets the palette's highlight colours,
  // only yellow when selected.
  if (found)
    return {selected ? kFoundSelected : QToolTip::palette().color(QPalette::ToolTipBase),
            kFoundText};
  if (selected)
    return {palette.color(QPalette::Highlight), palette.color(QPalette::HighlightedText)};
  // The list's own background, already painted by the view.
  return {QColor(), palette.color(QPalette::Text)};
}

void TCardListDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                              const QModelIndex &index) const {
  const bool selected = option.state.testFlag(QStyle::State_Selected);
  // An empty callback marks no line as found.
  const bool found = m_isFound && m_isFound(index.row());
  const TLineColours colours = Colours(option.palette, found, selected);
  // save and restore keep the font and pen set here from reaching the view's later painting.
  painter->save();
  if (colours.background.isValid()) painter->fillRect(option.rect, colours.background);
  painter->setFont(option.font);
  painter->setPen(colours.text);
  const QRect textRect = option.rect.adjusted(kTextIndent, 0, 0, 0);
  painter->drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter,
                    index.data(Qt::DisplayRole).toString());
  painter->restore();
}

QSize TCardListDelegate::sizeHint(const QStyleOptionViewItem &option,
                                  const QModelIndex &index) const {
  return QSize(QStyledItemDelegate::sizeHint(option, index).width(), kItemHeight);
}
