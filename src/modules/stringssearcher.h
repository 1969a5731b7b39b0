#pragma once
// TStringsSearcher: searches the lines of a list, given as the item model of
// the list control (a list widget's or list view's model, or a two-column
// name/value table). Line i is row i: its text is the display texts of the
// row's columns joined by "=" (one column: just its text; a name/value table:
// "name=value", the line form of a value list), its object the column-0
// Qt::UserRole data.
#include <QAbstractItemModel>

#include "modules/searcher.h"

class TStringsSearcher : public TControlSearcher<QAbstractItemModel> {
 public:
  TStringsSearcher(QAbstractItemModel *control, QLineEdit *searchEdit, QAbstractButton *prevButton,
                   QAbstractButton *nextButton, QLabel *resultLabel,
                   TGetControlFunc onGetControl = {}, TSearchedFunc onSearched = {},
                   TLocateFunc onLocate = {});
  explicit TStringsSearcher(QAbstractItemModel *control);

  int GetItemCount() override;
  QVariant GetItemObject(int index) override;
  QString GetItemText(int index) override;
};
