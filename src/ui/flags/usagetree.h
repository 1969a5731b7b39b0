#pragma once
// TLazyUsageTree: fills the flag usage tree branch by branch. Five levels
// per flagged yarn: tube spec, colour group, flag label, nylon (Describe)
// and the yarn's Name. Filling makes the roots only; a node's children are
// made when the node is first expanded, when a yarn's node is to be
// selected (MakePathTo), when a search looks for words (MakeMatchingPaths:
// the paths of the nodes that may hold them) or all at once (MakeAll). At
// 50,000 cards the tree has some 190,000 nodes, and making them all at
// every opening, or at the first search, cost more than loading the cards;
// most are never looked at.
//
// A node not made yet keeps the slots of the yarns below it and shows the
// expand control. Siblings are in order as they are added in list order of
// the yarns (whole numbers numerically, other texts ASCII case-insensitively
// byte by byte, so 9, 10, A, b); a text equal to a sibling's under that
// order reuses the sibling, which keeps the slot of the yarn that created it.
#include <QIcon>
#include <QList>
#include <QObject>
#include <QString>
#include <QTreeWidget>
#include <array>
#include <vector>

#include "ui/flags/usagetexts.h"

class TCardSlots;
class TCoveredYarn;

inline constexpr int kUsageLevels = 5;
inline constexpr int kYarnLevel = 4;
// Node data in column 0: the slot of the yarn that created the node, the
// node's level, and (for a node whose children are not made yet) the index
// of its pending yarns.
inline constexpr int kSlotRole = Qt::UserRole;
inline constexpr int kLevelRole = Qt::UserRole + 1;
inline constexpr int kPendingRole = Qt::UserRole + 2;

// The text of a flagged yarn's node at level.
QString UsageText(const TCoveredYarn &yarn, int level);
// The colour group of a flag label: "本色" for a label that begins with 本,
// otherwise its first character.
QString ColourGroup(const QString &flagLabel);

class TLazyUsageTree : public QObject {
 public:
  // Yarns are read through cards; icons are the level pictures.
  TLazyUsageTree(QTreeWidget *tree, const TCardSlots &cards, std::array<QIcon, kUsageLevels> icons);

  // Deletes every node.
  void Clear();
  // Replaces the nodes by the roots of the yarns of these slots (in list
  // order).
  void Fill(std::vector<int> yarnSlots);
  // Some branch is not made yet.
  bool HasPending() const;
  // Makes every branch not made yet.
  void MakeAll();
  // The node of the yarn of slot, with the branch above it made; null when
  // the yarn is not in the tree.
  QTreeWidgetItem *MakePathTo(int slot);
  // Makes, in the branches not made yet, each node whose text may contain
  // one of words (ASCII letters in either case), with the path above it;
  // the rest of those branches stays unmade. A walk over the made nodes
  // then meets every node of the whole tree whose text contains a word, in
  // the order of the whole tree: siblings come out of a branch the same
  // whether it is made whole or for one path.
  void MakeMatchingPaths(const QStringList &words);
  // Deletes a yarn's node and the ancestors it leaves without children;
  // returns the nearest ancestor kept (null when none).
  QTreeWidgetItem *RemoveYarnNode(QTreeWidgetItem *node);

 private:
  struct TPending {
    QTreeWidgetItem *node = nullptr;  // null once made
    std::vector<int> yarnSlots;
  };
  void Make(QTreeWidgetItem *node, bool deep);
  // The node of level on the path of the yarn of slot, made with the path
  // above it; null when the yarn is not in the tree.
  QTreeWidgetItem *MakePath(int slot, int level);
  // The nodes of level for the yarns of these slots, ordered; below the yarn
  // level each carries its yarns as pending, or (deep) its made children.
  QList<QTreeWidgetItem *> MakeNodes(int level, std::vector<int> yarnSlots, bool deep);
  QTreeWidgetItem *NewNode(const QString &text, int level, int slot);

  QTreeWidget *m_tree;
  const TCardSlots &m_slots;
  std::array<QIcon, kUsageLevels> m_icons;
  std::vector<TPending> m_pending;
  // Per slot of the tree's yarns, the deepest node made on its path, so a
  // path is continued without looking nodes up by text.
  std::vector<QTreeWidgetItem *> m_deepest;
  // The yarns' texts, kept from the first search after a fill, for the
  // searches and for making nodes.
  TUsageTexts m_texts;
};

// The level icons: a normal and a selected picture per level (24 x 24).
std::array<QIcon, kUsageLevels> UsageLevelIcons();
