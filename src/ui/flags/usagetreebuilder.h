#pragma once
// TUsageTreeBuilder: the nodes of the flag usage tree, built away from the
// view and handed over in one piece. Five levels per flagged yarn: tube
// spec, colour group, flag label, nylon (Describe) and the yarn's Name.
// Siblings are kept in order as they are added (whole numbers numerically,
// other texts ASCII case-insensitively byte by byte, so 9, 10, A, b); a text
// equal to a sibling's reuses that node, which keeps the slot of the yarn
// that created it.
#include <QIcon>
#include <QList>
#include <QString>
#include <QTreeWidgetItem>
#include <array>
#include <map>
#include <memory>

class TCoveredYarn;

inline constexpr int kUsageLevels = 5;
inline constexpr int kYarnLevel = 4;
// Node data in column 0: the slot of the yarn that created the node, and
// the node's level.
inline constexpr int kSlotRole = Qt::UserRole;
inline constexpr int kLevelRole = Qt::UserRole + 1;

using TUsageTexts = std::array<QString, kUsageLevels>;
// The five node texts of a flagged yarn.
TUsageTexts UsageTexts(const TCoveredYarn &yarn);
// The colour group of a flag label: "本色" for a label that begins with 本,
// otherwise its first character.
QString ColourGroup(const QString &flagLabel);

class TUsageTreeBuilder {
 public:
  TUsageTreeBuilder();
  ~TUsageTreeBuilder();
  // Adds the path of one yarn; select marks its level-4 node as the one to
  // select (the first marked node wins).
  void Add(const TUsageTexts &texts, int slot, bool select);
  // Makes the tree items, ordered, with the level icons; the caller owns the
  // roots. selected receives the item of the node to select (or null).
  QList<QTreeWidgetItem *> TakeRoots(const std::array<QIcon, kUsageLevels> &icons,
                                     QTreeWidgetItem **selected);

 private:
  struct TKey;
  struct TKeyLess {
    bool operator()(const TKey &a, const TKey &b) const;
  };
  struct TNode;
  using TChildren = std::map<TKey, std::unique_ptr<TNode>, TKeyLess>;
  QTreeWidgetItem *MakeItem(TNode &node, int level, const std::array<QIcon, kUsageLevels> &icons,
                            QTreeWidgetItem **selected);

  std::unique_ptr<TChildren> m_roots;
  const TNode *m_selected = nullptr;
};

// The level icons: a normal and a selected picture per level (24 x 24).
std::array<QIcon, kUsageLevels> UsageLevelIcons();
