#pragma once
// TLazyUsageTree: fills the flag usage tree branch by branch. Five levels
// per flagged yarn: tube spec, colour group, flag label, nylon (Describe)
// and the yarn's Name. Filling makes the roots only; a node's children are
// made when the node is first expanded, when a search needs every node
// (MakeAll) or when a yarn's node is to be selected (MakePathTo). At 50,000
// cards the tree has some 190,000 nodes, and making them all at every
// opening cost more than loading the cards; most are never looked at.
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

 private:
  struct TPending {
    QTreeWidgetItem *node = nullptr;  // null once made
    std::vector<int> yarnSlots;
  };
  void Make(QTreeWidgetItem *node, bool deep);
  // The nodes of level for the yarns of these slots, ordered; below the yarn
  // level each carries its yarns as pending, or (deep) its made children.
  QList<QTreeWidgetItem *> MakeNodes(int level, std::vector<int> yarnSlots, bool deep);
  QTreeWidgetItem *NewNode(const QString &text, int level, int slot);

  QTreeWidget *m_tree;
  const TCardSlots &m_slots;
  std::array<QIcon, kUsageLevels> m_icons;
  std::vector<TPending> m_pending;
};

// The level icons: a normal and a selected picture per level (24 x 24).
std::array<QIcon, kUsageLevels> UsageLevelIcons();
