/*
 * Indexes every covered yarn of the tech cards by its UTF-8 flag label and by its full label. Each
 * flag-label group keeps its yarns, a count of candidates (slot-0 yarns that carry a flag) and its
 * distinct nylon specs among yarns that are not outdated. m_listed points at the keys of the
 * groups with at least two live specs and a candidate, and these are reported as conflicting
 * labels. Build fills everything at once; later edits go through RemoveYarn, made before the yarn
 * changes, and AddYarn, made after it.
 */
#include "production/flaglabelindex.h"

#include <algorithm>

#include "production/techcard.h"

void TFlagLabelIndex::Clear() {
  m_byFlagLabel.clear();
  m_byFullLabel.clear();
  m_listed.clear();
  // Until Build runs again the index counts as not built.
  m_built = false;
}

void TFlagLabelIndex::Build(const std::deque<std::unique_ptr<TTechCard>> &cards) {
  Clear();
  m_built = true;
  // Most yarns share their labels with others: a card per bucket is ample.
  m_byFlagLabel.reserve(cards.size());
  m_byFullLabel.reserve(cards.size());
  // While building, each AddYarn skips its own listed check, and the single pass below settles
  // m_listed once every yarn is in.
  m_building = true;
  for (const auto &card : cards) AddCard(*card);
  m_building = false;
  for (auto group = m_byFlagLabel.begin(); group != m_byFlagLabel.end(); ++group)
    UpdateListed(group);
}

size_t TFlagLabelIndex::SpecHash(const TCoveredYarn &yarn) {
  const size_t batch = Hash{}(yarn.NylonBatchUtf8());
  // The two string hashes are combined so that FindSpec compares strings only when the hash
  // matches.
  return batch ^
         (Hash{}(yarn.NylonTwistUtf8()) + 0x9e3779b97f4a7c15ULL + (batch << 6) + (batch >> 2));
}

std::vector<TFlagLabelIndex::TLiveSpec>::iterator TFlagLabelIndex::FindSpec(
    std::vector<TLiveSpec> &specs, const TCoveredYarn &yarn, size_t hash) {
  return std::find_if(specs.begin(), specs.end(), [&](const TLiveSpec &s) {
    // The hash filters cheaply, and the strings then confirm, so a hash collision never merges two
    // specs.
    return s.hash == hash && s.first->NylonBatchUtf8() == yarn.NylonBatchUtf8() &&
           s.first->NylonTwistUtf8() == yarn.NylonTwistUtf8();
  });
}

// The full label does not depend on the flag or the outdated mark, so a
// yarn enters its full-label group once, with its card, and stays there;
// only the flag-label groups follow edits.
void TFlagLabelIndex::AddCard(const TTechCard &card) {
  // A card has yarn slots 0 and 1, and an empty slot is skipped.
  for (int i = 0; i < 2; ++i) {
    TCoveredYarn *yarn = card.Yarn(i);
    if (!yarn) continue;
    AddYarn(*yarn);
    // m_key is one reused buffer, so it must be cleared before each key is built.
    m_key.clear();
    yarn->AppendFullLabelUtf8(m_key);
    m_byFullLabel[m_key].push_back(yarn);
  }
}

void TFlagLabelIndex::AddYarn(TCoveredYarn &yarn) {
  m_key.clear();
  yarn.AppendFlagLabelUtf8(m_key);
  auto group = m_byFlagLabel.try_emplace(m_key).first;
  group->second.yarns.push_back(&yarn);
  // Only slot-0 yarns with a flag count as candidates.
  if (yarn.Index() == 0 && yarn.HasFlag()) ++group->second.candidates;
  // Outdated yarns join the group but add no spec, so they never make a conflict. For example,
  // three live yarns, two of which share a batch and twist, give two specs counting 2 and 1.
  if (!yarn.IsOutdated()) {
    auto &specs = group->second.liveSpecs;
    const size_t hash = SpecHash(yarn);
    const auto spec = FindSpec(specs, yarn, hash);
    if (spec != specs.end())
      ++spec->yarns;
    else
      specs.push_back({&yarn, hash, 1});
  }
  if (!m_building) UpdateListed(group);
}

void TFlagLabelIndex::RemoveYarn(TCoveredYarn &yarn) {
  m_key.clear();
  yarn.AppendFlagLabelUtf8(m_key);
  // The group and spec are found from the yarn's current label and spec, so removal works only
  // while the yarn still has the values it was added with.
  const auto group = m_byFlagLabel.find(std::string_view(m_key));
  if (group == m_byFlagLabel.end()) return;
  auto &yarns = group->second.yarns;
  const auto at = std::find(yarns.begin(), yarns.end(), &yarn);
  if (at == yarns.end()) return;
  yarns.erase(at);
  if (yarn.Index() == 0 && yarn.HasFlag()) --group->second.candidates;
  if (!yarn.IsOutdated()) {
    auto &specs = group->second.liveSpecs;
    const auto spec = FindSpec(specs, yarn, SpecHash(yarn));
    if (spec != specs.end() && --spec->yarns == 0) specs.erase(spec);
  }
  if (yarns.empty()) {
    // m_listed holds pointers to the map's key strings, so the entry must go before the group is
    // erased.
    m_listed.erase(&group->first);
    m_byFlagLabel.erase(group);
  } else {
    UpdateListed(group);
  }
}

void TFlagLabelIndex::UpdateListed(TLabelMap::iterator group) {
  const TLabelGroup &g = group->second;
  if (g.liveSpecs.size() >= 2 && g.candidates > 0)
    m_listed.insert(&group->first);
  else
    m_listed.erase(&group->first);
}

const TFlagLabelIndex::TLabelGroup *TFlagLabelIndex::Find(std::string_view flagLabel) const {
  const auto group = m_byFlagLabel.find(flagLabel);
  return group == m_byFlagLabel.end() ? nullptr : &group->second;
}

bool TFlagLabelIndex::Used(std::string_view flagLabel) const { return Find(flagLabel) != nullptr; }

bool TFlagLabelIndex::Conflict(std::string_view flagLabel) const {
  const TLabelGroup *group = Find(flagLabel);
  // Unlike m_listed, this ignores candidates: two live specs are enough.
  return group && group->liveSpecs.size() >= 2;
}

bool TFlagLabelIndex::UsedWithOtherSpec(std::string_view flagLabel,
                                        std::string_view twistSpec) const {
  const TLabelGroup *group = Find(flagLabel);
  if (!group || group->liveSpecs.empty()) return false;
  if (group->liveSpecs.size() >= 2) return true;
  m_key.clear();
  group->liveSpecs.front().first->AppendTwistSpecUtf8(m_key);
  // With exactly one live spec, the answer is whether that spec's twist spec differs from the
  // given one.
  return m_key != twistSpec;
}

bool TFlagLabelIndex::InListOrder(const TCoveredYarn *a, const TCoveredYarn *b) {
  // Yarns are ordered by their card's m_orderKey, then by slot.
  const qint64 ka = a->Card()->m_orderKey, kb = b->Card()->m_orderKey;
  return ka != kb ? ka < kb : a->Index() < b->Index();
}

std::vector<std::string> TFlagLabelIndex::ConflictingLabels() const {
  // Each listed label is placed by its first candidate in list order.
  std::vector<std::pair<const TCoveredYarn *, const std::string *>> firsts;
  firsts.reserve(m_listed.size());
  for (const std::string *label : m_listed) {
    const TCoveredYarn *first = nullptr;
    // Every listed group has at least one candidate, so first is found as long as all flag edits
    // go through RemoveYarn and AddYarn.
    for (const TCoveredYarn *yarn : m_byFlagLabel.find(*label)->second.yarns)
      if (yarn->Index() == 0 && yarn->HasFlag() && (!first || InListOrder(yarn, first)))
        first = yarn;
    firsts.emplace_back(first, label);
  }
  std::sort(firsts.begin(), firsts.end(),
            [](const auto &a, const auto &b) { return InListOrder(a.first, b.first); });
  std::vector<std::string> labels;
  labels.reserve(firsts.size());
  for (const auto &entry : firsts) labels.push_back(*entry.second);
  return labels;
}

std::vector<TCoveredYarn *> TFlagLabelIndex::YarnsOfLabel(std::string_view flagLabel) const {
  std::vector<TCoveredYarn *> yarns;
  if (const TLabelGroup *group = Find(flagLabel))
    for (TCoveredYarn *yarn : group->yarns)
      if (!yarn->IsOutdated()) yarns.push_back(yarn);
  std::sort(yarns.begin(), yarns.end(), InListOrder);
  return yarns;
}

TCoveredYarn *TFlagLabelIndex::LatestSameFullLabelWithFlag(const TCoveredYarn &yarn) const {
  std::string key;
  yarn.AppendFullLabelUtf8(key);
  const auto group = m_byFullLabel.find(std::string_view(key));
  if (group == m_byFullLabel.end()) return nullptr;
  TCoveredYarn *best = nullptr;
  for (TCoveredYarn *other : group->second) {
    // The yarn itself and yarns without a flag are skipped.
    if (other == &yarn || !other->HasFlag()) continue;
    // The latest UpdatedAt wins; on a tie, the yarn later in list order replaces the earlier one.
    if (!best || other->UpdatedAt() > best->UpdatedAt() ||
        (other->UpdatedAt() == best->UpdatedAt() && InListOrder(best, other)))
      best = other;
  }
  return best;
}
