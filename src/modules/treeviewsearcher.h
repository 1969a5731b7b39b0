#pragma once
// TTreeViewSearcher: searches the nodes of a QTreeWidget in flat order (every
// node, collapsed or not; see TTreeFlatOrder). A node's text is its column-0
// text and its object the column-0 Qt::UserRole data.
#include <QTreeWidget>

#include "modules/searcher.h"
#include "modules/treeflatorder.h"

class TTreeViewSearcher : public TControlSearcher<QTreeWidget> {
 public:
  TTreeViewSearcher(QTreeWidget *control, QLineEdit *searchEdit, QAbstractButton *prevButton,
                    QAbstractButton *nextButton, QLabel *resultLabel,
                    TGetControlFunc onGetControl = {}, TSearchedFunc onSearched = {},
                    TLocateFunc onLocate = {});
  explicit TTreeViewSearcher(QTreeWidget *control);

  int GetItemCount() override;
  QVariant GetItemObject(int index) override;
  QString GetItemText(int index) override;

  // The node of item index (null when there is none), for OnLocate.
  QTreeWidgetItem *Node(int index);

 private:
  TTreeFlatOrder &Order();

  TTreeFlatOrder m_order;
};
