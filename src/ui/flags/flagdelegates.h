#pragma once
// The painting of the flag module's tree and grids.
//
// Tree: the selected node in bold yellow on a blue box as wide as its text,
// a yarn of a stopped card struck through (grey when not selected), and
// after every node the date of the card that created it in a small box.
// No-flag grid: the selected row's last cell green, a changed row red and
// bold, a stopped card's row struck through. Stopped-card grid: a row
// marked as resumed bold green.
#include <QStyledItemDelegate>
#include <functional>

class TTechCard;

class TUsageTreeDelegate : public QStyledItemDelegate {
 public:
  // card(slot): the card of the yarn in that slot, null when gone.
  using TCardOfSlot = std::function<TTechCard *(int slot)>;
  TUsageTreeDelegate(TCardOfSlot cardOfSlot, QObject *parent);
  void paint(QPainter *painter, const QStyleOptionViewItem &option,
             const QModelIndex &index) const override;
  QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

  static constexpr int kItemHeight = 48;

 private:
  TCardOfSlot m_cardOfSlot;
};

// How one row of a grid is to look.
struct TRowLook {
  bool changed = false;  // red bold
  bool struck = false;   // struck through
  bool resumed = false;  // bold green
};

class TFlagGridDelegate : public QStyledItemDelegate {
 public:
  using TRowLookFunc = std::function<TRowLook(int row)>;
  // markLastCell: the selected row's last cell gets the green background.
  TFlagGridDelegate(TRowLookFunc rowLook, bool markLastCell, QObject *parent);
  void paint(QPainter *painter, const QStyleOptionViewItem &option,
             const QModelIndex &index) const override;

 private:
  TRowLookFunc m_rowLook;
  bool m_markLastCell;
};
