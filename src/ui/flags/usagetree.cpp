#include "ui/flags/usagetree.h"

#include <QHash>
#include <QPainter>
#include <QPixmap>
#include <algorithm>
#include <string>

#include "cards/coveredyarn.h"
#include "ui/flags/cardslots.h"

namespace {
const QString kPlainColour = QStringLiteral("本色");
const QChar kPlainMark = QChar(0x672C);  // 本

// ASCII letters fold to lower case; every other byte compares as it is.
int CompareBytesNoCase(const QByteArray &a, const QByteArray &b) {
  const qsizetype n = std::min(a.size(), b.size());
  for (qsizetype i = 0; i < n; ++i) {
    unsigned char x = uchar(a[i]), y = uchar(b[i]);
    if (x >= 'A' && x <= 'Z') x = uchar(x + 32);
    if (y >= 'A' && y <= 'Z') y = uchar(y + 32);
    if (x != y) return x < y ? -1 : 1;
  }
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

// A sibling text with what the comparison needs, worked out once.
struct TSiblingKey {
  explicit TSiblingKey(const QString &text) : utf8(text.toUtf8()) {
    number = text.toInt(&isNumber);
  }
  QByteArray utf8;
  bool isNumber = false;
  int number = 0;
};

bool KeyLess(const TSiblingKey &a, const TSiblingKey &b) {
  if (a.isNumber && b.isNumber) return a.number < b.number;
  return CompareBytesNoCase(a.utf8, b.utf8) < 0;
}

// The children of one node as the yarns are added in list order: each
// text once (texts equal under the sibling order are one child), in
// sibling order, with the slots of its yarns. Texts met before are found by
// a hash; only a new text is placed by comparisons.
class TSiblings {
 public:
  struct TGroup {
    QString text;  // the text of the first yarn
    TSiblingKey key;
    std::vector<int> yarnSlots;
  };

  void Add(const QString &text, int slot) {
    const auto found = m_byText.constFind(text);
    const int group = found != m_byText.cend() ? *found : Place(text);
    m_groups[size_t(group)].yarnSlots.push_back(slot);
  }
  // The same for the text's UTF-8 bytes: a text met before costs a look-up
  // of its bytes, and only a new one becomes a QString.
  void AddUtf8(std::string_view utf8, int slot) {
    const QByteArray bytes = QByteArray::fromRawData(utf8.data(), qsizetype(utf8.size()));
    const auto found = m_byUtf8.constFind(bytes);
    int group;
    if (found != m_byUtf8.cend()) {
      group = *found;
    } else {
      group = Place(QString::fromUtf8(bytes));
      m_byUtf8.insert(QByteArray(utf8.data(), qsizetype(utf8.size())), group);
    }
    m_groups[size_t(group)].yarnSlots.push_back(slot);
  }
  qsizetype Count() const { return qsizetype(m_order.size()); }
  template <class Visit>
  void InOrder(Visit visit) {
    for (const int group : m_order) visit(m_groups[size_t(group)]);
  }

 private:
  int Place(const QString &text) {
    TSiblingKey key(text);
    const auto at = std::lower_bound(m_order.begin(), m_order.end(), key,
                                     [this](int group, const TSiblingKey &k) {
                                       return KeyLess(m_groups[size_t(group)].key, k);
                                     });
    int group;
    if (at != m_order.end() && !KeyLess(key, m_groups[size_t(*at)].key)) {
      group = *at;
    } else {
      group = int(m_groups.size());
      m_groups.push_back({text, std::move(key), {}});
      m_order.insert(at, group);
    }
    m_byText.insert(text, group);
    return group;
  }

  std::vector<TGroup> m_groups;
  std::vector<int> m_order;  // indices into m_groups, in sibling order
  QHash<QString, int> m_byText;
  QHash<QByteArray, int> m_byUtf8;
};

// A node of the tree. Its slot, level and picture are members answered by
// data(), not values stored per node: a search makes some 190,000 nodes at
// once.
class TUsageNode : public QTreeWidgetItem {
 public:
  TUsageNode(const QString &text, int level, int slot, QIcon icon)
      : QTreeWidgetItem(QStringList{text}, UserType),
        m_icon(std::move(icon)),
        m_level(level),
        m_slot(slot) {}
  QVariant data(int column, int role) const override {
    if (column == 0) {
      if (role == kSlotRole) return m_slot;
      if (role == kLevelRole) return m_level;
      if (role == Qt::DecorationRole) return m_icon;
    }
    return QTreeWidgetItem::data(column, role);
  }
  int Level() const { return m_level; }

 private:
  QIcon m_icon;  // shared with every node of the level
  int m_level;
  int m_slot;
};
// Every node of the tree is a TUsageNode; its level is read without a
// QVariant, as a search asks it for each path it makes.
int LevelOf(const QTreeWidgetItem *node) { return static_cast<const TUsageNode *>(node)->Level(); }
}  // namespace

QString ColourGroup(const QString &flagLabel) {
  if (flagLabel.startsWith(kPlainMark)) return kPlainColour;
  return flagLabel.left(1);
}

QString UsageText(const TCoveredYarn &yarn, int level) {
  switch (level) {
    case 0:
      return yarn.TubeSpec();
    case 1:
      return ColourGroup(yarn.FlagLabel());
    case 2:
      return yarn.FlagLabel();
    case 3:
      return yarn.Describe();
    default:
      return yarn.Name();
  }
}

TLazyUsageTree::TLazyUsageTree(QTreeWidget *tree, const TCardSlots &cards,
                               std::array<QIcon, kUsageLevels> icons)
    : QObject(tree), m_tree(tree), m_slots(cards), m_icons(std::move(icons)) {
  connect(tree, &QTreeWidget::itemExpanded, this,
          [this](QTreeWidgetItem *node) { Make(node, false); });
}

void TLazyUsageTree::Clear() {
  m_tree->clear();
  m_pending.clear();
  m_deepest.clear();
  m_texts.Clear();
}

void TLazyUsageTree::Fill(std::vector<int> yarnSlots) {
  Clear();
  const auto last = std::max_element(yarnSlots.begin(), yarnSlots.end());
  m_deepest.assign(last == yarnSlots.end() ? 0 : size_t(*last) + 1, nullptr);
  m_tree->addTopLevelItems(MakeNodes(0, std::move(yarnSlots), false));
}

bool TLazyUsageTree::HasPending() const {
  return std::any_of(m_pending.begin(), m_pending.end(),
                     [](const TPending &pending) { return pending.node != nullptr; });
}

void TLazyUsageTree::MakeAll() {
  // Deep making adds no pending branches, so the walk ends; branches made
  // on expanding before are skipped.
  for (size_t i = 0; i < m_pending.size(); ++i)
    if (QTreeWidgetItem *node = m_pending[i].node) Make(node, true);
  m_pending.clear();
}

QTreeWidgetItem *TLazyUsageTree::MakePathTo(int slot) { return MakePath(slot, kYarnLevel); }

QTreeWidgetItem *TLazyUsageTree::MakePath(int slot, int level) {
  // A slot whose yarn has gone is never placed below its deepest node, so
  // the walk down ends there.
  if (slot < 0 || size_t(slot) >= m_deepest.size()) return nullptr;
  QTreeWidgetItem *node = m_deepest[size_t(slot)];
  while (node && LevelOf(node) < level) {
    Make(node, false);
    QTreeWidgetItem *below = m_deepest[size_t(slot)];
    node = below != node ? below : nullptr;  // a branch made before without it
  }
  while (node && LevelOf(node) > level) node = node->parent();
  return node;
}

void TLazyUsageTree::MakeMatchingPaths(const QStringList &words) {
  if (words.isEmpty() || !HasPending()) return;
  if (m_texts.IsEmpty()) m_texts.Build(m_slots, int(m_deepest.size()));
  const std::vector<QByteArray> folded = FoldedWordsUtf8(words);
  // A node's text is that of the first yarn below it, so a node whose text
  // holds a word lies on the path of a yarn whose text of that level holds
  // it. The paths are collected first: making one changes m_pending.
  std::vector<std::pair<int, int>> paths;  // slot, deepest level to make
  for (const TPending &pending : m_pending) {
    if (!pending.node) continue;
    const int below = LevelOf(pending.node) + 1;
    for (const int slot : pending.yarnSlots) {
      const int level = m_texts.DeepestMatch(slot, below, folded);
      if (level >= below) paths.emplace_back(slot, level);
    }
  }
  for (const auto &[slot, level] : paths) MakePath(slot, level);
}

QTreeWidgetItem *TLazyUsageTree::RemoveYarnNode(QTreeWidgetItem *node) {
  if (!node) return nullptr;
  // The node goes with the ancestors that hold nothing else.
  std::vector<QTreeWidgetItem *> removed{node};
  while (removed.back()->parent() && removed.back()->parent()->childCount() == 1)
    removed.push_back(removed.back()->parent());
  QTreeWidgetItem *kept = removed.back()->parent();
  // Only the yarns below the removed nodes had one of them as deepest node.
  for (QTreeWidgetItem *&deepest : m_deepest)
    if (std::find(removed.begin(), removed.end(), deepest) != removed.end()) deepest = nullptr;
  delete removed.back();
  return kept;
}

void TLazyUsageTree::Make(QTreeWidgetItem *node, bool deep) {
  bool ok = false;
  const int index = node->data(0, kPendingRole).toInt(&ok);
  if (!ok || index < 0 || size_t(index) >= m_pending.size() ||
      m_pending[size_t(index)].node != node)
    return;
  // Taken out first: making shallow children adds pending entries.
  std::vector<int> yarnSlots = std::move(m_pending[size_t(index)].yarnSlots);
  m_pending[size_t(index)] = TPending{};
  node->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicatorWhenChildless);
  const int level = node->data(0, kLevelRole).toInt();
  node->addChildren(MakeNodes(level + 1, std::move(yarnSlots), deep));
}

QList<QTreeWidgetItem *> TLazyUsageTree::MakeNodes(int level, std::vector<int> yarnSlots,
                                                   bool deep) {
  // The texts are UTF-8, kept since the first search or put together from
  // the card's own bytes: a QString per yarn and level cost more than the
  // rest of making a node. A reload empties every slot at once.
  TSiblings siblings;
  if (!m_slots.Valid()) yarnSlots.clear();
  std::string text;
  for (const int slot : yarnSlots) {
    std::string_view kept;
    if (m_texts.NodeText(slot, level, kept)) {
      siblings.AddUtf8(kept, slot);
      continue;
    }
    const TCoveredYarn *yarn = m_slots.Yarn(slot);
    text.clear();
    if (!yarn)
      continue;
    else if (AppendUsageTextUtf8(text, *yarn, level))
      siblings.AddUtf8(text, slot);
    else
      siblings.Add(UsageText(*yarn, level), slot);
  }
  QList<QTreeWidgetItem *> nodes;
  nodes.reserve(siblings.Count());
  siblings.InOrder([&](TSiblings::TGroup &group) {
    QTreeWidgetItem *node = NewNode(group.text, level, group.yarnSlots.front());
    for (const int slot : group.yarnSlots) m_deepest[size_t(slot)] = node;
    if (level < kYarnLevel && deep) {
      node->addChildren(MakeNodes(level + 1, std::move(group.yarnSlots), true));
    } else if (level < kYarnLevel) {
      node->setData(0, kPendingRole, int(m_pending.size()));
      node->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
      m_pending.push_back({node, std::move(group.yarnSlots)});
    }
    nodes.append(node);
  });
  return nodes;
}

QTreeWidgetItem *TLazyUsageTree::NewNode(const QString &text, int level, int slot) {
  return new TUsageNode(text, level, slot, m_icons[size_t(level)]);
}

// Plain drawn pictures: a filled rounded square per level in its own hue,
// the selected one with a white ring.
std::array<QIcon, kUsageLevels> UsageLevelIcons() {
  static const QColor hues[kUsageLevels] = {QColor(90, 110, 140), QColor(200, 60, 60),
                                            QColor(230, 150, 30), QColor(40, 140, 80),
                                            QColor(60, 90, 200)};
  std::array<QIcon, kUsageLevels> icons;
  for (int level = 0; level < kUsageLevels; ++level) {
    for (const bool selected : {false, true}) {
      QPixmap picture(24, 24);
      picture.fill(Qt::transparent);
      QPainter painter(&picture);
      painter.setRenderHint(QPainter::Antialiasing);
      painter.setBrush(hues[level]);
      painter.setPen(selected ? QPen(Qt::white, 3) : QPen(hues[level].darker(130), 1));
      painter.drawRoundedRect(QRectF(3, 3, 18, 18), 4, 4);
      painter.end();
      icons[size_t(level)].addPixmap(picture, selected ? QIcon::Selected : QIcon::Normal);
    }
  }
  return icons;
}
