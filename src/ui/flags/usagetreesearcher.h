#pragma once
// TUsageTreeSearcher: the search of the flag usage tree. The tree makes its
// branches on demand (TLazyUsageTree), so before each search the tree makes
// the nodes whose text may hold one of the words, with their paths; the
// search then walks the made nodes in flat order (depth first, parents
// first, collapsed branches included). Those hold every node of the whole
// tree whose text matches, in the order a walk over the fully made tree
// meets them, and making them costs a small part of making every branch.
//
// A node's text is its column-0 text and its object the column-0
// Qt::UserRole data (the yarn's slot), as with TTreeViewSearcher. The nodes
// walked by a search stay its items until the next one: a branch expanded
// between two steps adds nodes without moving the results. Removing nodes
// or clearing the tree drops them (Node answers null), like the frame's
// search, which starts over then.
#include <QTreeWidget>
#include <vector>

#include "modules/searcher.h"

class TLazyUsageTree;

class TUsageTreeSearcher : public TControlSearcher<QTreeWidget> {
 public:
  TUsageTreeSearcher(TLazyUsageTree &usageTree, QTreeWidget *tree, QLineEdit *searchEdit,
                     QAbstractButton *prevButton, QAbstractButton *nextButton, QLabel *resultLabel,
                     TLocateFunc onLocate);

  int GetItemCount() override;
  QVariant GetItemObject(int index) override;
  QString GetItemText(int index) override;

  // The node of item index of the last search (null when there is none).
  QTreeWidgetItem *Node(int index) const;

 protected:
  void PrepareSearch(const QStringList &words) override;

 private:
  void WatchTree(const QTreeWidget *tree);
  void DropNodes();

  TLazyUsageTree &m_usageTree;
  std::vector<QTreeWidgetItem *> m_nodes;  // made nodes in flat order
  bool m_nodesCurrent = false;             // no node added since m_nodes was taken
};
