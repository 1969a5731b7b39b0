#pragma once
// TUsageTexts: the node texts of the usage tree's lower levels (colour
// group, flag label, nylon, yarn name; see UsageText) for every yarn of the
// tree, kept as UTF-8 side by side in one buffer. The tree's search reads
// them in place of the nodes it has not made, and the tree makes the nodes
// of a branch from them: at 50,000 cards the tree would have some 190,000
// nodes, and reading each yarn's texts from its card, spread through the
// card list, costs more than the rest.
//
// UTF-8 keeps the search's rule: a word is contained in a text exactly when
// its UTF-8 bytes are contained in the text's, and a to z are compared in
// either case, as the searcher does when it ignores case.
#include <QByteArray>
#include <QStringList>
#include <string>
#include <string_view>
#include <vector>

class TCardSlots;
class TCoveredYarn;

// The first level kept: the tube specs are the roots, always made.
inline constexpr int kFirstTextLevel = 1;

// Appends the UTF-8 bytes of UsageText(yarn, level) from the texts the card
// keeps as UTF-8, without a QString. False when those bytes are not the
// node's text: a colour group is the label's first UTF-16 unit, half of a
// character beyond U+FFFF, which has no UTF-8 form (the whole character is
// appended; no word that can be typed is contained in the half alone).
bool AppendUsageTextUtf8(std::string &out, const TCoveredYarn &yarn, int level);

// The words as the search compares them: UTF-8, a to z upper-cased.
std::vector<QByteArray> FoldedWordsUtf8(const QStringList &words);

class TUsageTexts {
 public:
  void Clear();
  bool IsEmpty() const { return m_bounds.empty(); }
  // Keeps the texts of the yarns of slots 0 to count - 1 (none for a slot
  // without a yarn).
  void Build(const TCardSlots &cardSlots, int count);
  // The deepest level from from to 4 whose text of the yarn of slot holds
  // one of words (folded), or -1.
  int DeepestMatch(int slot, int from, const std::vector<QByteArray> &words) const;
  // The node text of the yarn of slot at level (1 to 4) in UTF-8; false
  // when there is none kept (AppendUsageTextUtf8 was false).
  bool NodeText(int slot, int level, std::string_view &text) const;

 private:
  size_t End(int slot, int level) const;
  std::string_view Text(size_t end) const;

  std::string m_buffer;
  // Where each text ends: the text of (slot, level) is the range between
  // the entries before and at slot * 4 + level - 1 + 1.
  std::vector<quint32> m_bounds;
  // Per text (at its end's index): whether it is the node's text.
  std::vector<bool> m_exact;
};
