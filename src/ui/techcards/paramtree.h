#pragma once
// The group tree of one card's parameters. Parameter names are dotted
// paths (group.sub-group.name); the tree has one root, "<batch number>
// 所有参数", and below it one node per distinct dotted prefix, nested by the
// dots, in the order the prefixes first appear. The last segment (the
// parameter itself) is never a node.
#include <QList>
#include <QString>
#include <QStringView>

class QTreeWidget;
class QTreeWidgetItem;

// Empties tree and builds it from the parameter names (in card order); the
// root is expanded with all its descendants. Returns the root.
QTreeWidgetItem *BuildParamTree(QTreeWidget &tree, const QString &batchNum,
                                const QList<QStringView> &paramNames);

// The group path of a node: the texts of the node and its ancestors below
// the root, each followed by ".", outermost first. Empty for the root, so
// the root stands for every parameter.
QString ParamGroupPath(const QTreeWidgetItem *node);
