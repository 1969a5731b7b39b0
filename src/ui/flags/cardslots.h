#pragma once
// TCardSlots: the cards and covered yarns a screen shows (grid rows, tree
// nodes, list lines), addressed by a slot number that the rows and nodes
// carry instead of a pointer. The pointers are handed out only while the
// tech-card list has not been reloaded since they were taken: after a reload
// every slot reads as empty, so nothing is painted or saved from a freed
// card.
#include <utility>
#include <vector>

#include "cards/techcards.h"

class TCardSlots {
 public:
  // Forgets every slot; the next Add records the list's reload count.
  void Clear() { m_entries.clear(); }
  int AddYarn(TCoveredYarn *yarn) { return Add(yarn->Card(), yarn->Index()); }
  int AddCard(TTechCard *card) { return Add(card, -1); }

  bool Valid() const { return !m_entries.empty() && m_reloadCount == TechCards().ReloadCount(); }
  // Null for a slot out of range or of a card, and for every slot after a
  // reload.
  TCoveredYarn *Yarn(int slot) const {
    const Entry *entry = At(slot);
    return entry && entry->second >= 0 ? entry->first->Yarn(entry->second) : nullptr;
  }
  TTechCard *Card(int slot) const {
    const Entry *entry = At(slot);
    return entry ? entry->first : nullptr;
  }

 private:
  using Entry = std::pair<TTechCard *, int>;  // card, yarn index (-1: the card)
  int Add(TTechCard *card, int yarnIndex) {
    if (m_entries.empty()) m_reloadCount = TechCards().ReloadCount();
    m_entries.emplace_back(card, yarnIndex);
    return int(m_entries.size()) - 1;
  }
  const Entry *At(int slot) const {
    if (slot < 0 || slot >= int(m_entries.size()) || !Valid()) return nullptr;
    return &m_entries[size_t(slot)];
  }

  std::vector<Entry> m_entries;
  quint64 m_reloadCount = 0;
};
