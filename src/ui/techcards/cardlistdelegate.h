#pragma once
// TCardListDelegate: draws the lines of the viewer's card list, 30 pixels
// high, the text 3 pixels from the left and centred vertically. Lines the
// card searcher found are drawn in navy on the tooltip colour, or on yellow
// when selected; other lines in the list's own colours.
#include <QStyledItemDelegate>
#include <functional>

class TCardListDelegate : public QStyledItemDelegate {
  Q_OBJECT
 public:
  static constexpr int kItemHeight = 30;
  static constexpr int kTextIndent = 3;

  // isFound tells whether the line of a row is among the search results.
  TCardListDelegate(std::function<bool(int row)> isFound, QObject *parent = nullptr);

  void paint(QPainter *painter, const QStyleOptionViewItem &option,
             const QModelIndex &index) const override;
  QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

  // The colours of a line: background (invalid: the list's own, left as
  // the view painted it) and text.
  struct TLineColours {
    QColor background;
    QColor text;
  };
  static TLineColours Colours(const QPalette &palette, bool found, bool selected);

 private:
  std::function<bool(int row)> m_isFound;
};
