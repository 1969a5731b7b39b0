/*
 * Builds the usage tree away from the view. Add walks a yarn's five texts down one ordered map per
 * level, making a node the first time a text appears under its parent and reusing it afterwards,
 * so a shared node keeps the first yarn's slot. TakeRoots turns the whole structure into
 * QTreeWidgetItems, recursively and in map order, reports the item of the marked node, and empties
 * the builder for the next fill. UsageLevelIcons draws the pictures that each item takes by its
 * level.
 */
#include "ui/flags/usagetreebuilder.h"

#include <QPainter>
#include <QPixmap>

#include "production/coveredyarn.h"

namespace {
const QString kPlainColour = QStringLiteral("本色");
const QChar kPlainMark = QChar(0x672C);  // 本

// ASCII letters fold to lower case; every other byte compares as it is.
int CompareBytesNoCase(const QByteArray &a, const QByteArray &b) {
  // Bytes are compared up to the shorter length; when all of those agree, the shorter text sorts
  // first, so "ab" comes before "abc".
  const qsizetype n = std::min(a.size(), b.size());
  for (qsizetype i = 0; i < n; ++i) {
    unsigned char x = uchar(a[i]), y = uchar(b[i]);
    // Only A to Z fold, by adding 32; UTF-8 multibyte sequences keep their bytes, so non-ASCII
    // texts order by raw byte value.
    if (x >= 'A' && x <= 'Z') x = uchar(x + 32);
    if (y >= 'A' && y <= 'Z') y = uchar(y + 32);
    if (x != y) return x < y ? -1 : 1;
  }
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}
}  // namespace

// A sibling text with what the comparison needs, worked out once.
struct TUsageTreeBuilder::TKey {
  // toInt sets isNumber only when the text parses whole as an int: "10" gives 10, while "10a" is
  // no number and compares by bytes.
  explicit TKey(const QString &text) : utf8(text.toUtf8()) { number = text.toInt(&isNumber); }
  QByteArray utf8;
  bool isNumber = false;
  int number = 0;
};

struct TUsageTreeBuilder::TNode {
  QString text;
  int slot = -1;
  TChildren children;
};

bool TUsageTreeBuilder::TKeyLess::operator()(const TKey &a, const TKey &b) const {
  // Two numbers compare by value, so 9 comes before 10; when either side is not a number, both
  // compare as bytes, so "10" comes before "A" because '1' is below 'a'.
  if (a.isNumber && b.isNumber) return a.number < b.number;
  return CompareBytesNoCase(a.utf8, b.utf8) < 0;
}

QString ColourGroup(const QString &flagLabel) {
  if (flagLabel.startsWith(kPlainMark)) return kPlainColour;
  return flagLabel.left(1);
}

TUsageTexts UsageTexts(const TCoveredYarn &yarn) {
  const QString label = yarn.FlagLabel();
  // The order matches the levels 0 to 4. FlagLabel is read once because it feeds both the colour
  // group and the label level.
  return {yarn.TubeSpec(), ColourGroup(label), label, yarn.Describe(), yarn.Name()};
}

TUsageTreeBuilder::TUsageTreeBuilder() : m_roots(std::make_unique<TChildren>()) {}
TUsageTreeBuilder::~TUsageTreeBuilder() = default;

void TUsageTreeBuilder::Add(const TUsageTexts &texts, int slot, bool select) {
  TChildren *siblings = m_roots.get();
  TNode *node = nullptr;
  for (const QString &text : texts) {
    // try_emplace adds a node only when no sibling has an equal key under TKeyLess. An equal text
    // keeps the earlier node with its slot, so a later yarn's slot first appears where its path
    // branches off.
    auto [at, added] = siblings->try_emplace(TKey(text));
    if (added) {
      at->second = std::make_unique<TNode>();
      at->second->text = text;
      at->second->slot = slot;
    }
    node = at->second.get();
    siblings = &node->children;
  }
  // After the loop, node is the level-4 node. Later marks are ignored once m_selected is set, so
  // the first marked yarn wins.
  if (select && !m_selected) m_selected = node;
}

QTreeWidgetItem *TUsageTreeBuilder::MakeItem(TNode &node, int level,
                                             const std::array<QIcon, kUsageLevels> &icons,
                                             QTreeWidgetItem **selected) {
  auto *item = new QTreeWidgetItem(QStringList{node.text});
  item->setData(0, kSlotRole, node.slot);
  item->setData(0, kLevelRole, level);
  item->setIcon(0, icons[size_t(level)]);
  // The mark is matched by the builder node's address; a null selected skips the report.
  if (&node == m_selected && selected) *selected = item;
  // Children become items in map order, depth first, and are attached in one addChildren call.
  if (!node.children.empty()) {
    QList<QTreeWidgetItem *> children;
    children.reserve(qsizetype(node.children.size()));
    for (auto &[key, child] : node.children)
      children.append(MakeItem(*child, level + 1, icons, selected));
    item->addChildren(children);
  }
  return item;
}

QList<QTreeWidgetItem *> TUsageTreeBuilder::TakeRoots(const std::array<QIcon, kUsageLevels> &icons,
                                                      QTreeWidgetItem **selected) {
  // Reset first, so *selected stays null when no node was marked.
  if (selected) *selected = nullptr;
  QList<QTreeWidgetItem *> roots;
  for (auto &[key, root] : *m_roots) roots.append(MakeItem(*root, 0, icons, selected));
  // Clearing the maps frees every TNode. m_selected is dropped because it pointed into those
  // nodes.
  m_roots->clear();
  m_selected = nullptr;
  return roots;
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
      // Each level gets two pictures: Normal with a thin, darker outline and Selected with a
      // 3-pixel white ring. Both go into one QIcon under their mode, so the view switches them
      // with the selection.
      QPixmap picture(24, 24);
      picture.fill(Qt::transparent);
      QPainter painter(&picture);
      painter.setRenderHint(QPainter::Antialiasing);
      painter.setBrush(hues[level]);
      painter.setPen(selected ? QPen(Qt::white, 3) : QPen(hues[level].darker(130), 1));
      painter.drawRoundedRect(QRectF(3, 3, 18, 18), 4, 4);
      // The painter must end before the pixmap is handed to the icon.
      painter.end();
      icons[size_t(level)].addPixmap(picture, selected ? QIcon::Selected : QIcon::Normal);
    }
  }
  return icons;
}
