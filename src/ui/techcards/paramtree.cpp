#include "ui/techcards/paramtree.h"

#include <QHash>
#include <QStringView>
#include <QTreeWidget>

#include "core/format.h"

namespace {

// The root's text; the final dot of the format is where a parameter's own
// path would follow, and is not part of the text.
const QString kRootFormat = QStringLiteral("%s 所有参数.");
const QChar kDot = QLatin1Char('.');

// The nodes made so far, by their group path ("工艺参数.牵伸."): a path names
// one node, so a parameter's groups are found without comparing the texts
// of siblings. The keys are views into the caller's parameter names.
using TNodesByPath = QHash<QStringView, QTreeWidgetItem *>;

// Adds a node for each segment of name that is followed by a dot, below
// root, reusing the node of the same path.
void AddPath(QTreeWidgetItem *root, QStringView name, TNodesByPath &nodes) {
  QTreeWidgetItem *parent = root;
  qsizetype start = 0;
  for (qsizetype dot = name.indexOf(kDot); dot >= 0; dot = name.indexOf(kDot, start)) {
    QTreeWidgetItem *&node = nodes[name.left(dot + 1)];
    if (!node)
      node = new QTreeWidgetItem(parent, QStringList(name.mid(start, dot - start).toString()));
    parent = node;
    start = dot + 1;
  }
}

}  // namespace

QTreeWidgetItem *BuildParamTree(QTreeWidget &tree, const QString &batchNum,
                                const QList<QStringView> &paramNames) {
  tree.clear();
  // The root is made whole rather than cut from the first path: a batch
  // number may itself hold a dot.
  QString rootText = Format(kRootFormat, {batchNum});
  rootText.chop(1);
  auto *root = new QTreeWidgetItem(QStringList(rootText));
  TNodesByPath nodes;
  for (const QStringView name : paramNames) AddPath(root, name, nodes);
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
