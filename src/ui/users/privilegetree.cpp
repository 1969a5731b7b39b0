/*
 * Keeps a one-column tree of privilege names whose check-box state is held in a custom item data
 * role and shown as the matching style indicator icon. Build makes the nodes from dotted names.
 * ShowPrivileges sets the leaves and derives each parent from its children, and PrivilegesText
 * reads the states back as names. Toggle flips a subtree and then recomputes its parent; mouse
 * clicks reach it only while ticking is enabled. drawBranches adds dotted connector lines over the
 * style's own branch drawing.
 */
#include "ui/users/privilegetree.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionButton>

#include "core/commatext.h"

namespace {
// Holds a node's Image value; an item without it reads back as 0 through QVariant::toInt, which is
// Unticked.
constexpr int kImageRole = Qt::UserRole + 1;
constexpr QChar kPathSeparator = QLatin1Char('.');

// Draws a check box indicator of the current style in the given state.
QIcon CheckBoxImage(const QWidget *widget, QStyle::State state) {
  QStyleOptionButton option;
  option.initFrom(widget);
  const int size = widget->style()->pixelMetric(QStyle::PM_IndicatorWidth, &option, widget);
  option.rect = QRect(0, 0, size, size);
  option.state = QStyle::State_Enabled | state;
  // The pixmap is the style's indicator width square and starts transparent, so only the drawn
  // indicator shows in the icon.
  QPixmap pixmap(size, size);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  widget->style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &option, &painter, widget);
  return QIcon(pixmap);
}

// Linear search of the direct children by exact, case-sensitive text; null when none matches, so
// Build then creates the node.
QTreeWidgetItem *ChildByText(QTreeWidgetItem *parent, const QString &text) {
  for (int i = 0; i < parent->childCount(); ++i) {
    if (parent->child(i)->text(0) == text) return parent->child(i);
  }
  return nullptr;
}
}  // namespace

TPrivilegeTree::TPrivilegeTree(QWidget *parent) : QTreeWidget(parent) {
  setHeaderHidden(true);
  setColumnCount(1);
  setRootIsDecorated(true);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  // The three icons are rendered once per tree; SetImage only picks one of them.
  m_images[Unticked] = CheckBoxImage(this, QStyle::State_Off);
  m_images[Ticked] = CheckBoxImage(this, QStyle::State_On);
  m_images[PartlyTicked] = CheckBoxImage(this, QStyle::State_NoChange);
}

void TPrivilegeTree::Build(const QString &allPrivileges) {
  clear();
  for (const QString &name : ParseCommaText(allPrivileges)) {
    QTreeWidgetItem *level = invisibleRootItem();
    // SkipEmptyParts drops the empty piece after a trailing dot, so a module privilege such as
    // "A." yields only node A. Names sharing a prefix reuse the nodes already made.
    for (const QString &part : name.split(kPathSeparator, Qt::SkipEmptyParts)) {
      QTreeWidgetItem *node = ChildByText(level, part);
      if (!node) {
        node = new QTreeWidgetItem(level, QStringList{part});
        SetImage(node, Unticked);
      }
      level = node;
    }
  }
  expandAll();
}

QList<QTreeWidgetItem *> TPrivilegeTree::AllNodes() const {
  QList<QTreeWidgetItem *> nodes;
  // The iterator visits parents before their children and needs a non-const tree, hence the cast.
  for (QTreeWidgetItemIterator it(const_cast<TPrivilegeTree *>(this)); *it; ++it) nodes.append(*it);
  return nodes;
}

int TPrivilegeTree::NodeImage(const QTreeWidgetItem *node) {
  return node->data(0, kImageRole).toInt();
}

QString TPrivilegeTree::NodePath(const QTreeWidgetItem *node) {
  QStringList parts;
  // Walks up to the top and prepends each text, so leaf x under module A gives "A.x".
  for (; node; node = node->parent()) parts.prepend(node->text(0));
  return parts.join(kPathSeparator);
}

QTreeWidgetItem *TPrivilegeTree::FindNode(const QString &path) const {
  // Linear scan comparing full paths exactly, letter case included.
  for (QTreeWidgetItem *node : AllNodes()) {
    if (NodePath(node) == path) return node;
  }
  return nullptr;
}

void TPrivilegeTree::SetImage(QTreeWidgetItem *node, int image) {
  node->setData(0, kImageRole, image);
  node->setIcon(0, m_images[image]);
}

void TPrivilegeTree::SetImageDown(QTreeWidgetItem *node, int image) {
  SetImage(node, image);
  for (int i = 0; i < node->childCount(); ++i) SetImageDown(node->child(i), image);
}

void TPrivilegeTree::RecomputeParent(QTreeWidgetItem *node) {
  QTreeWidgetItem *parent = node->parent();
  if (!parent) return;
  // Starts from the first sibling's image and falls to PartlyTicked on any difference: Ticked and
  // Ticked give Ticked, Ticked and Unticked give PartlyTicked. The node is itself a child, so
  // child(0) exists. Only the direct parent is updated.
  int image = NodeImage(parent->child(0));
  for (int i = 1; i < parent->childCount(); ++i) {
    if (NodeImage(parent->child(i)) != image) image = PartlyTicked;
  }
  SetImage(parent, image);
}

void TPrivilegeTree::ShowPrivileges(const QStringList &privileges) {
  const QList<QTreeWidgetItem *> nodes = AllNodes();
  for (QTreeWidgetItem *node : nodes) {
    // Each leaf is set and its parent recomputed at once; the parent's final state comes from the
    // recompute after its last leaf, when all siblings are set.
    if (node->childCount() > 0) continue;
    SetImage(node, privileges.contains(NodePath(node), Qt::CaseInsensitive) ? Ticked : Unticked);
    RecomputeParent(node);
  }
  // Example: a list holding only "A." leaves every leaf of A unticked, so A shows partly ticked
  // and PrivilegesText writes "A." back.
  for (QTreeWidgetItem *node : nodes) {
    if (node->childCount() > 0 && NodeImage(node) == Unticked &&
        privileges.contains(NodePath(node) + kPathSeparator, Qt::CaseInsensitive))
      SetImage(node, PartlyTicked);
  }
}

QString TPrivilegeTree::PrivilegesText() const {
  QStringList names;
  for (const QTreeWidgetItem *node : AllNodes()) {
    // Example: A with leaf x ticked and y unticked gives "A." and "A.x"; a partly ticked node
    // counts as held.
    if (NodeImage(node) == Unticked) continue;
    names.append(node->childCount() > 0 ? NodePath(node) + kPathSeparator : NodePath(node));
  }
  return ToCommaText(names);
}

void TPrivilegeTree::Toggle(QTreeWidgetItem *node) {
  // A partly ticked node is not Unticked, so a click unticks it together with all its descendants.
  SetImageDown(node, NodeImage(node) == Unticked ? Ticked : Unticked);
  RecomputeParent(node);
}

QRect TPrivilegeTree::ImageRect(const QTreeWidgetItem *node) const {
  // Fills a view-item option as the default delegate would and asks the style where it puts the
  // decoration, so hit tests match the drawn icon.
  const QModelIndex index = indexFromItem(node);
  QStyleOptionViewItem option;
  initViewItemOption(&option);
  option.rect = visualRect(index);
  option.features |= QStyleOptionViewItem::HasDecoration | QStyleOptionViewItem::HasDisplay;
  option.icon = node->icon(0);
  option.text = node->text(0);
  option.decorationSize = iconSize().isValid() ? iconSize() : option.decorationSize;
  return style()->subElementRect(QStyle::SE_ItemViewItemDecoration, &option, this);
}

void TPrivilegeTree::mousePressEvent(QMouseEvent *event) {
  // The base handler runs first so selection and expansion still happen. A toggle needs ticking
  // enabled, the left button and a hit inside the icon, not on the text.
  QTreeWidget::mousePressEvent(event);
  if (!m_tickingEnabled || event->button() != Qt::LeftButton) return;
  QTreeWidgetItem *node = itemAt(event->position().toPoint());
  if (node && ImageRect(node).contains(event->position().toPoint())) Toggle(node);
}

namespace {
// True when the row below exists under the same parent.
bool HasNextSibling(const QModelIndex &index) {
  return index.sibling(index.row() + 1, 0).isValid();
}
}  // namespace

void TPrivilegeTree::drawBranches(QPainter *painter, const QRect &rect,
                                  const QModelIndex &index) const {
  QTreeWidget::drawBranches(painter, rect, index);
  // One indentation column per level, the node's own the rightmost.
  QList<QModelIndex> chain;
  // The chain runs from the top-level ancestor down to the node itself.
  for (QModelIndex i = index; i.isValid(); i = i.parent()) chain.prepend(i);
  const int step = indentation();
  const int midY = rect.top() + rect.height() / 2;
  // Around an expand mark the lines stop short so the mark stays readable.
  const int markGap = model()->hasChildren(index) ? 5 : 0;
  // Saving and restoring keeps the dotted pen out of later painting.
  painter->save();
  QPen pen(palette().color(QPalette::Mid));
  pen.setStyle(Qt::DotLine);
  painter->setPen(pen);
  for (int level = 0; level < chain.size(); ++level) {
    // Centre of this level's indentation column: with an indentation of 20, level 1 gives left +
    // 30.
    const int x = rect.left() + level * step + step / 2;
    const bool own = level == chain.size() - 1;
    const bool more = HasNextSibling(chain[level]);
    if (!own) {
      // A line passes by for an ancestor that has siblings below.
      if (more) painter->drawLine(x, rect.top(), x, rect.bottom());
      continue;
    }
    // Only the very first top-level row has no line coming from above.
    const bool first = level == 0 && index.row() == 0;
    if (!first) painter->drawLine(x, rect.top(), x, midY - markGap);
    if (more) painter->drawLine(x, midY + markGap, x, rect.bottom());
    // The horizontal stub runs from the vertical line to the right end of the node's own column,
    // starting past the gap left for an expand mark.
    painter->drawLine(x + markGap, midY, rect.left() + (level + 1) * step - 1, midY);
  }
  painter->restore();
}
