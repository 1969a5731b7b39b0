#pragma once
// TParamLinesModel: the value table of "工艺参数" over one card's
// "name=value" lines (the text before the first "=" is the name, the rest
// the value). Row i is line i; column 0 shows the name, column 1 the value;
// the horizontal header holds the two titles. The lines are replaced whole,
// one reset for each card or group shown: a table item per cell cost more
// than reading the card's parameters, and only the rows on screen are ever
// cut into name and value.
#include <QAbstractTableModel>
#include <QStringList>

class TParamLinesModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  enum TColumn { ColName, ColValue, ColumnCount };

  using QAbstractTableModel::QAbstractTableModel;

  void SetLines(QStringList lines);
  const QStringList &Lines() const { return m_lines; }

  int rowCount(const QModelIndex &parent = QModelIndex()) const override;
  int columnCount(const QModelIndex &parent = QModelIndex()) const override;
  QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation,
                      int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex &index) const override;

 private:
  QStringList m_lines;
};
