/*
 * Fits the lazy usage tree to the generic control search. PrepareSearch asks the tree to make the
 * paths that may hold the words, then copies every made node, in iterator order, into m_nodes,
 * which the count, object and text queries index. The copy is taken again only after the model
 * reports an insertion; removals, moves, layout changes and resets empty it at once through the
 * signals wired in the constructor.
 */
#include "ui/flags/usagetreesearcher.h"

#include <QTreeWidgetItemIterator>

#include "ui/flags/usagetree.h"

TUsageTreeSearcher::TUsageTreeSearcher(TLazyUsageTree &usageTree, QTreeWidget *tree,
                                       QLineEdit *searchEdit, QAbstractButton *prevButton,
                                       QAbstractButton *nextButton, QLabel *resultLabel,
                                       TLocateFunc onLocate)
    : TControlSearcher(tree, searchEdit, prevButton, nextButton, resultLabel, {}, {},
                       std::move(onLocate)),
      m_usageTree(usageTree) {
  WatchTree(tree);
}

// Added nodes only make the list out of date for the next search; removed
// or moved ones may be gone, so the list goes at once.
void TUsageTreeSearcher::WatchTree(const QTreeWidget *tree) {
  const QAbstractItemModel *model = tree->model();
  // An insertion leaves the held items valid, so it only marks the list stale for the next
  // PrepareSearch.
  const auto added = [this] { m_nodesCurrent = false; };
  const auto gone = [this] { DropNodes(); };
  connect(model, &QAbstractItemModel::rowsAboutToBeInserted, this, added);
  connect(model, &QAbstractItemModel::rowsAboutToBeRemoved, this, gone);
  connect(model, &QAbstractItemModel::rowsAboutToBeMoved, this, gone);
  connect(model, &QAbstractItemModel::layoutAboutToBeChanged, this, gone);
  connect(model, &QAbstractItemModel::modelAboutToBeReset, this, gone);
}

void TUsageTreeSearcher::DropNodes() {
  m_nodes.clear();
  m_nodesCurrent = false;
}

void TUsageTreeSearcher::PrepareSearch(const QStringList &words) {
  // This runs on every search, since new words may need other paths made; any node it adds emits
  // an insertion, which clears m_nodesCurrent before the check below.
  m_usageTree.MakeMatchingPaths(words);
  if (m_nodesCurrent) return;
  m_nodes.clear();
  if (QTreeWidget *tree = Control())
    for (QTreeWidgetItemIterator it(tree); *it; ++it) m_nodes.push_back(*it);
  m_nodesCurrent = true;
}

int TUsageTreeSearcher::GetItemCount() { return int(m_nodes.size()); }

QVariant TUsageTreeSearcher::GetItemObject(int index) {
  const QTreeWidgetItem *node = Node(index);
  return node ? node->data(0, Qt::UserRole) : QVariant();
}

QString TUsageTreeSearcher::GetItemText(int index) {
  const QTreeWidgetItem *node = Node(index);
  return node ? node->text(0) : QString();
}

QTreeWidgetItem *TUsageTreeSearcher::Node(int index) const {
  // An index out of range, -1 included, gives null, and GetItemObject and GetItemText then return
  // empty values.
  return index >= 0 && size_t(index) < m_nodes.size() ? m_nodes[size_t(index)] : nullptr;
}
