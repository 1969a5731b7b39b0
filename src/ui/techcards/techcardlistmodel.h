#pragma once
// TTechCardListModel: the lines of the viewer's card list, one per card:
// its batch number (display text) and its card id (Qt::UserRole, the line's
// object). The lines are a snapshot taken by Fill, never a live view of
// TechCards(), which other modules grow (FindById appends) and replace
// (LoadAll). A line therefore holds no card pointer: CardAt re-finds the
// card, checked by id, in the list as it is now.
#include <QAbstractListModel>
#include <QString>
#include <vector>

class TTechCard;
class TTechCards;

class TTechCardListModel : public QAbstractListModel {
  Q_OBJECT
 public:
  using QAbstractListModel::QAbstractListModel;

  // Replaces the lines with the batch numbers of every card in cards, in
  // list order (ListBatchNums without a filter).
  void Fill(const TTechCards &cards);
  void Clear();

  int rowCount(const QModelIndex &parent = QModelIndex()) const override;
  QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

  QString BatchNum(int row) const;
  // The first line showing batchNum, or -1.
  int RowOfBatchNum(const QString &batchNum) const;
  // The card of line row in cards, or null when the row is out of range or
  // the card is no longer in the list.
  TTechCard *CardAt(const TTechCards &cards, int row) const;

 private:
  struct Line {
    QString batchNum;
    qint32 id = 0;
    int position = 0;  // index in the list when the snapshot was taken
  };
  std::vector<Line> m_lines;
  // The list's reload count at Fill: while it holds, the list has only
  // grown at its end, so a line's position still finds its card.
  quint64 m_reloadCount = 0;
};
