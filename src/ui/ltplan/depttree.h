#pragma once
// The department tree of the winding plan screens and the filter it gives.
// Two forms: by winding area (one root "总部" with "四车间络筒区" and
// "五,六车间络筒区") and by covering department (the "."-separated positions
// of the covering machines, one node per part). A filter is a "|"-separated
// list of department prefixes (see TDeptFilter); "" means every department.
#include <QString>
#include <QStringList>

class QTreeWidget;
class QTreeWidgetItem;

// Both rebuilds leave no node selected.
void BuildLTAreaTree(QTreeWidget &tree);
// positions in machine order; the node of each position's last part is
// made visible (its ancestors expanded).
void BuildBFDeptTree(QTreeWidget &tree, const QStringList &positions);

// The texts of node and its ancestors, root first, joined by separator; ""
// for no node.
QString NodePath(const QTreeWidgetItem *node, const QString &separator);
// The first node whose path equals path, or null.
QTreeWidgetItem *FindNodeByPath(const QTreeWidget &tree, const QString &path,
                                const QString &separator);
// The department filter of the selected node (null: every department).
// In the covering-department form, and for a root, the node's "."-path; a
// winding area stands for the covering departments that feed it.
QString DeptFilterOf(const QTreeWidgetItem *selected, bool byBFDept);
