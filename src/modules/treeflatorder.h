#pragma once
// TTreeFlatOrder: the nodes of a QTreeWidget in flat order (depth first,
// parents before children, collapsed branches included), addressed by index.
// Built on first use and dropped whenever the tree's model reports a change
// (nodes added, removed, moved, sorted or reset), so an index never reaches
// a deleted node.
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QTreeWidget>
#include <vector>

class TTreeFlatOrder : public QObject {
 public:
  void SetTree(QTreeWidget *tree);
  int Count();
  QTreeWidgetItem *Node(int index);  // null when out of range

 private:
  void Invalidate() { m_valid = false; }
  void Rebuild();

  QPointer<QTreeWidget> m_tree;
  std::vector<QTreeWidgetItem *> m_nodes;
  bool m_valid = false;
  std::vector<QMetaObject::Connection> m_connections;
};
