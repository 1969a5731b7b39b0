#include "cards/flaglabelindex.h"

#include <algorithm>
#include <bit>
#include <numeric>

#include "cards/techcard.h"

namespace {

// A yarn with one of its label hashes.
struct TKeyed {
  quint64 hash;
  TCoveredYarn *yarn;
};

// Grouping visits the yarns in hash order, scattered over the list: each
// would wait for its memory in turn (the yarn, then its texts and card), so
// the memory is asked for some yarns ahead, the texts once the yarn is in.
constexpr size_t kPrefetchAhead = 16;

// The members grouping reads (up to the tube spec) lie in a yarn's first
// three cache lines, the label hashes in its first.
void prefetchYarn(const TCoveredYarn &yarn) {
  const auto *bytes = reinterpret_cast<const char *>(&yarn);
  for (int line = 0; line < 2; ++line) PrefetchForRead(bytes + 64 * line);
}

void prefetchTexts(const TCoveredYarn &yarn) {
  PrefetchForRead(yarn.Card());
  for (const void *text : yarn.LabelTextAddresses()) PrefetchForRead(text);
}

// The group in groups with yarn's label, or kNone: the table names the
// newest group with the label's hash, older ones follow through
// nextSameHash.
template <class Group>
quint32 findGroup(const std::vector<Group> &groups, const TLabelSlots &table,
                  const TCoveredYarn &yarn) {
  const quint64 hash = Group::HashOf(yarn);
  quint32 group = table.Find(hash);
  while (group != TLabelSlots::kNone && !groups[group].Holds(yarn, hash))
    group = groups[group].nextSameHash;
  return group;
}

template <class Group>
void link(std::vector<Group> &groups, TLabelSlots &table, quint32 group) {
  Group &linked = groups[group];
  linked.nextSameHash = table.Find(linked.hash);
  table.Put(linked.hash, group);
}

// The group with yarn's label, made when there is none.
template <class Group>
quint32 groupOf(std::vector<Group> &groups, TLabelSlots &table, const TCoveredYarn &yarn) {
  quint32 group = findGroup(groups, table, yarn);
  if (group == TLabelSlots::kNone) {
    group = quint32(groups.size());
    groups.emplace_back(yarn);
    link(groups, table, group);
  }
  return group;
}

// Groups the yarns of keys (in list order, none in a group yet), calling
// join(group, yarn) for each in list order within its group (and
// ahead(yarn) some yarns before, once the yarn is in cache). A look-up per
// yarn would be a random access into the table and the groups for each of
// some 100,000 yarns; instead the keys are ordered by the low bits of their
// hashes (a counting sort, which keeps list order), so each bucket's yarns
// are matched against the few groups made for that bucket, and groups and
// table are made in one sweep.
template <class Group, class Join, class Ahead>
void groupAll(const std::vector<TKeyed> &keys, std::vector<Group> &groups, TLabelSlots &table,
              const Join &join, const Ahead &ahead) {
  const int bits = std::bit_width(keys.size() / 2 + 1);
  const quint64 mask = (quint64(1) << bits) - 1;
  std::vector<quint32> starts((size_t(1) << bits) + 1, 0);
  for (const TKeyed &key : keys) ++starts[(key.hash & mask) + 1];
  std::partial_sum(starts.begin(), starts.end(), starts.begin());
  std::vector<TKeyed> sorted(keys.size());
  {
    std::vector<quint32> next(starts.begin(), starts.end() - 1);
    for (const TKeyed &key : keys) sorted[next[key.hash & mask]++] = key;
  }

  const auto firstMade = quint32(groups.size());
  groups.reserve(groups.size() + keys.size());
  for (size_t bucket = 0; bucket + 1 < starts.size(); ++bucket) {
    const auto madeHere = quint32(groups.size());
    for (quint32 k = starts[bucket]; k < starts[bucket + 1]; ++k) {
      if (k + kPrefetchAhead < sorted.size()) prefetchYarn(*sorted[k + kPrefetchAhead].yarn);
      if (k + kPrefetchAhead / 2 < sorted.size()) {
        prefetchTexts(*sorted[k + kPrefetchAhead / 2].yarn);
        ahead(*sorted[k + kPrefetchAhead / 2].yarn);
      }
      TCoveredYarn &yarn = *sorted[k].yarn;
      quint32 group = madeHere;
      while (group < groups.size() && !groups[group].Holds(yarn, sorted[k].hash)) ++group;
      if (group == groups.size()) groups.emplace_back(yarn);
      join(group, yarn);
    }
  }
  table.Reserve(groups.size());
  for (quint32 group = firstMade; group < groups.size(); ++group) link(groups, table, group);
}

}  // namespace

// --- groups ------------------------------------------------------------------

TFlagLabelIndex::TLabelGroup::TLabelGroup(const TCoveredYarn &first) : hash(first.FlagLabelHash()) {
  first.AppendFlagLabelUtf8(label);
}

quint64 TFlagLabelIndex::TLabelGroup::HashOf(const TCoveredYarn &yarn) {
  return yarn.FlagLabelHash();
}

bool TFlagLabelIndex::TLabelGroup::Holds(const TCoveredYarn &yarn, quint64 yarnHash) const {
  return yarnHash == hash && yarn.FlagLabelIs(label);
}

TFlagLabelIndex::TFullLabelGroup::TFullLabelGroup(const TCoveredYarn &first)
    : hash(first.FullLabelHash()), first(&first) {}

quint64 TFlagLabelIndex::TFullLabelGroup::HashOf(const TCoveredYarn &yarn) {
  return yarn.FullLabelHash();
}

bool TFlagLabelIndex::TFullLabelGroup::Holds(const TCoveredYarn &yarn, quint64 yarnHash) const {
  return yarnHash == hash && yarn.SameFullLabel(*first);
}

// --- building and changes -----------------------------------------------------

void TFlagLabelIndex::Clear() {
  m_flagGroups.clear();
  m_flagSlots.Clear();
  m_fullGroups.clear();
  m_fullSlots.Clear();
  m_listed.clear();
  m_built = false;
}

void TFlagLabelIndex::Build(const std::vector<TTechCard *> &cards) {
  Clear();
  m_built = true;
  std::vector<TKeyed> byFlagLabel;
  byFlagLabel.reserve(2 * cards.size());
  for (size_t c = 0; c < cards.size(); ++c) {
    if (c + kPrefetchAhead < cards.size()) PrefetchForRead(cards[c + kPrefetchAhead]);
    if (c + kPrefetchAhead / 2 < cards.size())
      for (int i = 0; i < 2; ++i)
        if (const TCoveredYarn *yarn = cards[c + kPrefetchAhead / 2]->Yarn(i))
          PrefetchForRead(yarn);
    for (int i = 0; i < 2; ++i)
      if (TCoveredYarn *yarn = cards[c]->Yarn(i))
        byFlagLabel.push_back({yarn->FlagLabelHash(), yarn});
  }
  // The full-label groups are found through their slots while the flag
  // groups are made, when the yarn's texts are in cache; the order of a full
  // group's yarns does not matter.
  m_fullSlots.Reserve(byFlagLabel.size() / 2);
  m_fullGroups.reserve(byFlagLabel.size());
  m_building = true;
  groupAll(
      byFlagLabel, m_flagGroups, m_flagSlots,
      [this](quint32 group, TCoveredYarn &yarn) {
        Join(group, yarn);
        m_fullGroups[groupOf(m_fullGroups, m_fullSlots, yarn)].yarns.push_back(&yarn);
      },
      [this](const TCoveredYarn &yarn) { m_fullSlots.Prefetch(yarn.FullLabelHash()); });
  m_building = false;
  for (quint32 group = 0; group < m_flagGroups.size(); ++group) UpdateListed(group);
}

// The full label does not depend on the flag or the outdated mark, so a
// yarn enters its full-label group once, with its card, and stays there;
// only the flag-label groups follow edits.
void TFlagLabelIndex::AddCard(const TTechCard &card) {
  for (int i = 0; i < 2; ++i) {
    TCoveredYarn *yarn = card.Yarn(i);
    if (!yarn) continue;
    AddYarn(*yarn);
    m_fullGroups[groupOf(m_fullGroups, m_fullSlots, *yarn)].yarns.push_back(yarn);
  }
}

void TFlagLabelIndex::AddYarn(TCoveredYarn &yarn) {
  Join(groupOf(m_flagGroups, m_flagSlots, yarn), yarn);
}

void TFlagLabelIndex::Join(quint32 index, TCoveredYarn &yarn) {
  TLabelGroup &group = m_flagGroups[index];
  group.yarns.push_back(&yarn);
  if (yarn.Index() == 0 && yarn.HasFlag()) ++group.candidates;
  if (!yarn.IsOutdated()) {
    const auto spec = FindSpec(group.liveSpecs, yarn);
    if (spec != group.liveSpecs.end())
      ++spec->yarns;
    else
      group.liveSpecs.push_back({&yarn, yarn.TwistSpecHash(), 1});
  }
  if (!m_building) UpdateListed(index);
}

void TFlagLabelIndex::RemoveYarn(TCoveredYarn &yarn) {
  const quint32 index = findGroup(m_flagGroups, m_flagSlots, yarn);
  if (index == kNone) return;
  TLabelGroup &group = m_flagGroups[index];
  const auto at = std::find(group.yarns.begin(), group.yarns.end(), &yarn);
  if (at == group.yarns.end()) return;
  group.yarns.erase(at);
  if (yarn.Index() == 0 && yarn.HasFlag()) --group.candidates;
  if (!yarn.IsOutdated()) {
    const auto spec = FindSpec(group.liveSpecs, yarn);
    if (spec != group.liveSpecs.end() && --spec->yarns == 0) group.liveSpecs.erase(spec);
  }
  UpdateListed(index);
}

std::vector<TFlagLabelIndex::TLiveSpec>::iterator TFlagLabelIndex::FindSpec(
    std::vector<TLiveSpec> &specs, const TCoveredYarn &yarn) {
  const quint64 hash = yarn.TwistSpecHash();
  return std::find_if(specs.begin(), specs.end(), [&](const TLiveSpec &s) {
    return s.hash == hash && s.first->SameTwistSpec(yarn);
  });
}

void TFlagLabelIndex::UpdateListed(quint32 group) {
  const TLabelGroup &g = m_flagGroups[group];
  if (g.liveSpecs.size() >= 2 && g.candidates > 0)
    m_listed.insert(group);
  else
    m_listed.erase(group);
}

// --- questions ---------------------------------------------------------------

const TFlagLabelIndex::TLabelGroup *TFlagLabelIndex::FindLive(std::string_view flagLabel) const {
  quint32 group = m_flagSlots.Find(TLabelHash::Of(flagLabel));
  while (group != kNone && m_flagGroups[group].label != flagLabel)
    group = m_flagGroups[group].nextSameHash;
  return group == kNone || m_flagGroups[group].yarns.empty() ? nullptr : &m_flagGroups[group];
}

bool TFlagLabelIndex::Used(std::string_view flagLabel) const {
  return FindLive(flagLabel) != nullptr;
}

bool TFlagLabelIndex::Conflict(std::string_view flagLabel) const {
  const TLabelGroup *group = FindLive(flagLabel);
  return group && group->liveSpecs.size() >= 2;
}

bool TFlagLabelIndex::UsedWithOtherSpec(std::string_view flagLabel,
                                        std::string_view twistSpec) const {
  const TLabelGroup *group = FindLive(flagLabel);
  if (!group || group->liveSpecs.empty()) return false;
  if (group->liveSpecs.size() >= 2) return true;
  return !group->liveSpecs.front().first->TwistSpecIs(twistSpec);
}

bool TFlagLabelIndex::InListOrder(const TCoveredYarn *a, const TCoveredYarn *b) {
  const qint64 ka = a->Card()->m_orderKey, kb = b->Card()->m_orderKey;
  return ka != kb ? ka < kb : a->Index() < b->Index();
}

std::vector<std::string> TFlagLabelIndex::ConflictingLabels() const {
  // Each listed label is placed by its first candidate in list order.
  std::vector<std::pair<const TCoveredYarn *, const std::string *>> firsts;
  firsts.reserve(m_listed.size());
  for (const quint32 index : m_listed) {
    const TLabelGroup &group = m_flagGroups[index];
    const TCoveredYarn *first = nullptr;
    for (const TCoveredYarn *yarn : group.yarns)
      if (yarn->Index() == 0 && yarn->HasFlag() && (!first || InListOrder(yarn, first)))
        first = yarn;
    firsts.emplace_back(first, &group.label);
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
  if (const TLabelGroup *group = FindLive(flagLabel))
    for (TCoveredYarn *yarn : group->yarns)
      if (!yarn->IsOutdated()) yarns.push_back(yarn);
  std::sort(yarns.begin(), yarns.end(), InListOrder);
  return yarns;
}

TCoveredYarn *TFlagLabelIndex::LatestSameFullLabelWithFlag(const TCoveredYarn &yarn) const {
  const quint32 group = findGroup(m_fullGroups, m_fullSlots, yarn);
  if (group == kNone) return nullptr;
  TCoveredYarn *best = nullptr;
  for (TCoveredYarn *other : m_fullGroups[group].yarns) {
    if (other == &yarn || !other->HasFlag()) continue;
    if (!best || other->UpdatedAt() > best->UpdatedAt() ||
        (other->UpdatedAt() == best->UpdatedAt() && InListOrder(best, other)))
      best = other;
  }
  return best;
}
