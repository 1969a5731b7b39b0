#include "ui/techcards/paramtree.h"

#include <QTreeWidget>

#include "core/format.h"

namespace {

// The root's text; the final dot of the format is where a parameter's own
// path would follow, and is not part of the text.
const QString kRootFormat = QStringLiteral("%s 所有参数.");
const QChar kDot = QLatin1Char('.');

QTreeWidgetItem *ChildWithText(QTreeWidgetItem *parent, QStringView text) {
  for (int i = 0; i < parent->childCount(); ++i)
    if (parent->child(i)->text(0) == text) return parent->child(i);
  return nullptr;
}

// Adds a node for each segment of path that is followed by a dot, below
// parent, reusing a node of the same text.
void AddPath(QTreeWidgetItem *parent, QStringView path) {
  for (qsizetype dot = path.indexOf(kDot); dot >= 0; dot = path.indexOf(kDot)) {
    const QStringView segment = path.left(dot);
    QTreeWidgetItem *node = ChildWithText(parent, segment);
    if (!node) node = new QTreeWidgetItem(parent, QStringList(segment.toString()));
    parent = node;
    path = path.mid(dot + 1);
  }
}

}  // namespace

QTreeWidgetItem *BuildParamTree(QTreeWidget &tree, const QString &batchNum,
                                const QStringList &paramNames) {
  tree.clear();
  // The root is made whole rather than cut from the first path: a batch
  // number may itself hold a dot.
  QString rootText = Format(kRootFormat, {batchNum});
  rootText.chop(1);
  auto *root = new QTreeWidgetItem(QStringList(rootText));
  for (const QString &name : paramNames) AddPath(root, name);
  // Handed to the tree whole: one insertion instead of one per node.
  tree.addTopLevelItem(root);
  tree.expandRecursively(tree.indexFromItem(root));
  return root;
}

QString ParamGroupPath(const QTreeWidgetItem *node) {
  QString path;
  for (; node && node->parent(); node = node->parent()) path.prepend(node->text(0) + kDot);
  return path;
}
