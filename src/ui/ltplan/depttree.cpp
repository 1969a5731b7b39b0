/*
 * Builds and reads the two department trees. BuildLTAreaTree makes the fixed winding-area form.
 * BuildBFDeptTree splits each "."-position into parts and finds or creates one node per part
 * through ChildByText, so shared prefixes share nodes. NodePath and FindNodeByPath turn nodes into
 * joined paths and back, and DeptFilterOf maps a selection to a filter, using an area's index into
 * kLTAreaFilters in the area form.
 */
#include "ui/ltplan/depttree.h"

#include <QTreeWidget>

namespace {
const QString kHeadOffice = QStringLiteral("总部");
// The order matters: an area's index here picks its entry in kLTAreaFilters.
const QStringList kLTAreas = {QStringLiteral("四车间络筒区"), QStringLiteral("五,六车间络筒区")};
// The covering departments that feed each winding area, by the area's index.
const QStringList kLTAreaFilters = {QStringLiteral("总部.包覆一部|总部.包覆二部|总部.包覆四部"),
                                    QStringLiteral("总部.包覆三部")};
const QString kDot = QStringLiteral(".");

// Searches by exact text among the parent's children, or the top level when parent is null, and
// appends a new node when none matches, so siblings keep the order of first appearance.
QTreeWidgetItem *ChildByText(QTreeWidget &tree, QTreeWidgetItem *parent, const QString &text) {
  const int count = parent ? parent->childCount() : tree.topLevelItemCount();
  for (int i = 0; i < count; ++i) {
    QTreeWidgetItem *node = parent ? parent->child(i) : tree.topLevelItem(i);
    if (node->text(0) == text) return node;
  }
  auto *node = new QTreeWidgetItem(QStringList{text});
  if (parent)
    parent->addChild(node);
  else
    tree.addTopLevelItem(node);
  return node;
}

// Depth first with parents before children, so the first match in that order wins; each check
// rebuilds the path from the root.
QTreeWidgetItem *FindUnder(QTreeWidgetItem *node, const QString &path, const QString &separator) {
  if (NodePath(node, separator) == path) return node;
  for (int i = 0; i < node->childCount(); ++i)
    if (QTreeWidgetItem *found = FindUnder(node->child(i), path, separator)) return found;
  return nullptr;
}
}  // namespace

void BuildLTAreaTree(QTreeWidget &tree) {
  tree.clear();
  auto *root = new QTreeWidgetItem(QStringList{kHeadOffice});
  tree.addTopLevelItem(root);
  for (const QString &area : kLTAreas) root->addChild(new QTreeWidgetItem(QStringList{area}));
  root->setExpanded(true);
}

void BuildBFDeptTree(QTreeWidget &tree, const QStringList &positions) {
  tree.clear();
  for (const QString &position : positions) {
    QTreeWidgetItem *node = nullptr;
    // split keeps empty parts, so an empty position makes a node with empty text.
    for (const QString &part : position.split(kDot)) node = ChildByText(tree, node, part);
    // Expanding starts at the parent: only the ancestors of the last part's node are opened, not
    // the node itself.
    for (QTreeWidgetItem *up = node ? node->parent() : nullptr; up; up = up->parent())
      up->setExpanded(true);
  }
}

QString NodePath(const QTreeWidgetItem *node, const QString &separator) {
  QStringList texts;
  for (; node; node = node->parent()) texts.prepend(node->text(0));
  return texts.join(separator);
}

QTreeWidgetItem *FindNodeByPath(const QTreeWidget &tree, const QString &path,
                                const QString &separator) {
  for (int i = 0; i < tree.topLevelItemCount(); ++i)
    if (QTreeWidgetItem *found = FindUnder(tree.topLevelItem(i), path, separator)) return found;
  return nullptr;
}

QString DeptFilterOf(const QTreeWidgetItem *selected, bool byBFDept) {
  // A root or a null selection goes to NodePath, which gives "总部" for the root and "" for none.
  if (byBFDept || !selected || !selected->parent()) return NodePath(selected, kDot);
  // value gives an empty string for an index past the list, which means every department.
  return kLTAreaFilters.value(
      selected->parent()->indexOfChild(const_cast<QTreeWidgetItem *>(selected)));
}
