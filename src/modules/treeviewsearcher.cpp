/*
 * Adapts a QTreeWidget to TSearcher: item i is the i-th node of the tree's flat order, its text
 * and object read from column 0. Every access passes through Order(), which first rebinds the flat
 * order to the current control, so a control switched by OnGetControl is followed at once.
 */
#include "modules/treeviewsearcher.h"

TTreeViewSearcher::TTreeViewSearcher(QTreeWidget *control, QLineEdit *searchEdit,
                                     QAbstractButton *prevButton, QAbstractButton *nextButton,
                                     QLabel *resultLabel, TGetControlFunc onGetControl,
                                     TSearchedFunc onSearched, TLocateFunc onLocate)
    : TControlSearcher(control, searchEdit, prevButton, nextButton, resultLabel,
                       std::move(onGetControl), std::move(onSearched), std::move(onLocate)) {}

TTreeViewSearcher::TTreeViewSearcher(QTreeWidget *control) : TControlSearcher(control) {}

// Counting rebuilds the flat order if it was dropped, so the indices of one search refer to that
// build.
int TTreeViewSearcher::GetItemCount() { return Order().Count(); }

QVariant TTreeViewSearcher::GetItemObject(int index) {
  const QTreeWidgetItem *node = Node(index);
  return node ? node->data(0, Qt::UserRole) : QVariant();
}

QString TTreeViewSearcher::GetItemText(int index) {
  const QTreeWidgetItem *node = Node(index);
  return node ? node->text(0) : QString();
}

// Null for an index past the end or when there is no tree.
QTreeWidgetItem *TTreeViewSearcher::Node(int index) { return Order().Node(index); }

TTreeFlatOrder &TTreeViewSearcher::Order() {
  m_order.SetTree(Control());  // the control may have changed (OnGetControl)
  return m_order;
}
