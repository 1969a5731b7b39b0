/*
 * Caches the nodes of a QTreeWidget in iterator order. SetTree rebinds the cache to a tree and its
 * model's signals; any of the model's "about to" change signals marks the cache stale, and Count
 * and Node rebuild it on their next call.
 */
#include "modules/treeflatorder.h"

#include <QAbstractItemModel>
#include <QTreeWidgetItemIterator>

void TTreeFlatOrder::SetTree(QTreeWidget *tree) {
  // TTreeViewSearcher calls this before every item access, so the same tree must keep both its
  // connections and its built list.
  if (tree == m_tree) return;
  for (const auto &connection : m_connections) disconnect(connection);
  m_connections.clear();
  m_tree = tree;
  Invalidate();
  if (!tree) return;
  const QAbstractItemModel *model = tree->model();
  // Reacting to the "about to" signals drops the list before nodes are deleted or moved.
  const auto drop = [this] { Invalidate(); };
  m_connections = {
      connect(model, &QAbstractItemModel::rowsAboutToBeInserted, this, drop),
      connect(model, &QAbstractItemModel::rowsAboutToBeRemoved, this, drop),
      connect(model, &QAbstractItemModel::rowsAboutToBeMoved, this, drop),
      connect(model, &QAbstractItemModel::layoutAboutToBeChanged, this, drop),
      connect(model, &QAbstractItemModel::modelAboutToBeReset, this, drop),
  };
}

// A destroyed tree leaves m_tree null; its nodes must not be handed out.
int TTreeFlatOrder::Count() {
  if (!m_valid || !m_tree) Rebuild();
  return int(m_nodes.size());
}

QTreeWidgetItem *TTreeFlatOrder::Node(int index) {
  if (!m_valid || !m_tree) Rebuild();
  return index >= 0 && size_t(index) < m_nodes.size() ? m_nodes[size_t(index)] : nullptr;
}

void TTreeFlatOrder::Rebuild() {
  m_nodes.clear();
  if (m_tree)
    for (QTreeWidgetItemIterator it(m_tree); *it; ++it) m_nodes.push_back(*it);
  m_valid = true;
}
