/*
 * Presents the top-level rows of a QAbstractItemModel as search items: count is the row count,
 * object the column-0 Qt::UserRole data, text the row's display texts. Every call reads Control()
 * anew, so with no model there are no items, empty texts and null objects.
 */
#include "modules/stringssearcher.h"

#include <QStringList>

TStringsSearcher::TStringsSearcher(QAbstractItemModel *control, QLineEdit *searchEdit,
                                   QAbstractButton *prevButton, QAbstractButton *nextButton,
                                   QLabel *resultLabel, TGetControlFunc onGetControl,
                                   TSearchedFunc onSearched, TLocateFunc onLocate)
    : TControlSearcher(control, searchEdit, prevButton, nextButton, resultLabel,
                       std::move(onGetControl), std::move(onSearched), std::move(onLocate)) {}

TStringsSearcher::TStringsSearcher(QAbstractItemModel *control) : TControlSearcher(control) {}

int TStringsSearcher::GetItemCount() {
  const QAbstractItemModel *model = Control();
  // rowCount() without a parent counts only top-level rows; children of a tree model are not
  // items.
  return model ? model->rowCount() : 0;
}

QVariant TStringsSearcher::GetItemObject(int index) {
  const QAbstractItemModel *model = Control();
  return model ? model->index(index, 0).data(Qt::UserRole) : QVariant();
}

QString TStringsSearcher::GetItemText(int index) {
  const QAbstractItemModel *model = Control();
  if (!model) return QString();
  // A plain list: the line itself, without building a joined copy.
  if (model->columnCount() == 1) return model->index(index, 0).data(Qt::DisplayRole).toString();
  QStringList columns;
  for (int c = 0; c < model->columnCount(); ++c)
    columns.append(model->index(index, c).data(Qt::DisplayRole).toString());
  // A row with "Li" and "3" gives "Li=3", so a word can match the name, the value, or text
  // spanning both with the "=".
  return columns.join(QLatin1Char('='));
}
