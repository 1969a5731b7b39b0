#pragma once
// TFlagLabelIndex: the covered yarns of the tech-card list grouped by flag
// label ("<flag>@<tube spec>管") and by full label ("<twist spec>@<tube
// spec>管(<direction>)"), so that the flag-label questions of the list cost
// a hash look-up and a walk over one group instead of a scan of every card.
//
// Owned by TTechCards, which builds it on the first question after a load
// and tells it about every change that moves a yarn between groups (a flag
// edited, a card marked outdated or resumed, a card appended). It holds
// pointers into the list and is cleared with it.
//
// Groups are found by the label hashes each yarn carries (made while the
// card was read); a build reads a yarn's texts only to compare them with its
// groups' labels, which tells labels sharing a hash apart.
#include <QtGlobal>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "cards/labelhash.h"

class TCoveredYarn;
class TTechCard;

class TFlagLabelIndex {
 public:
  void Clear();
  bool Built() const { return m_built; }
  void Build(const std::vector<TTechCard *> &cards);

  // A card that joins the list.
  void AddCard(const TTechCard &card);
  // Around a change of a yarn's flag or of its card's outdated mark: Remove
  // before the change, Add after it.
  void AddYarn(TCoveredYarn &yarn);
  void RemoveYarn(TCoveredYarn &yarn);

  // Any yarn (outdated cards included) carries the label.
  bool Used(std::string_view flagLabel) const;
  // Yarns of cards not outdated carry the label with two different twist specs.
  bool Conflict(std::string_view flagLabel) const;
  // A yarn of a card not outdated carries the label with another twist spec.
  bool UsedWithOtherSpec(std::string_view flagLabel, std::string_view twistSpec) const;
  // Labels with a conflict that a flagged yarn 0 carries, in list order of
  // the first such yarn.
  std::vector<std::string> ConflictingLabels() const;
  int ConflictingLabelCount() const { return int(m_listed.size()); }
  // Yarns of cards not outdated with the label, in list order.
  std::vector<TCoveredYarn *> YarnsOfLabel(std::string_view flagLabel) const;
  // Among flagged yarns other than yarn with its full label: the one of the
  // most recently updated card, the later in list order on equal times.
  TCoveredYarn *LatestSameFullLabelWithFlag(const TCoveredYarn &yarn) const;

  // True when a precedes b in list order (cards by list position, yarn 0
  // before yarn 1).
  static bool InListOrder(const TCoveredYarn *a, const TCoveredYarn *b);

 private:
  static constexpr quint32 kNone = TLabelSlots::kNone;

  // A twist spec, by the first yarn that brought it (a yarn's spec never
  // changes and it lives as long as the list), with the number of live
  // yarns using it. Walks over a long list (the groups of yarns without a
  // flag gather every twist spec of their tube) compare texts only on
  // equal hashes.
  struct TLiveSpec {
    const TCoveredYarn *first = nullptr;
    quint64 hash = 0;
    int yarns = 0;
  };
  // A group stays when its last yarn leaves (an edited flag often comes
  // back); an empty group counts as absent. Its label is kept as text: the
  // flags of its yarns may change.
  struct TLabelGroup {
    explicit TLabelGroup(const TCoveredYarn &first);
    static quint64 HashOf(const TCoveredYarn &yarn);
    bool Holds(const TCoveredYarn &yarn, quint64 hash) const;

    quint64 hash;
    quint32 nextSameHash = kNone;  // an older group with the same hash
    int candidates = 0;            // flagged yarns 0 (any card): ListConflictingLabels' sources
    std::string label;
    std::vector<TCoveredYarn *> yarns;  // every yarn with the label
    // Twist specs of the yarns of live cards: almost always one, so a
    // short vector beats a map.
    std::vector<TLiveSpec> liveSpecs;
  };
  // A full label never changes, so the group's first yarn stands for it.
  struct TFullLabelGroup {
    explicit TFullLabelGroup(const TCoveredYarn &first);
    static quint64 HashOf(const TCoveredYarn &yarn);
    bool Holds(const TCoveredYarn &yarn, quint64 hash) const;

    quint64 hash;
    quint32 nextSameHash = kNone;
    const TCoveredYarn *first;
    std::vector<TCoveredYarn *> yarns;
  };

  const TLabelGroup *FindLive(std::string_view flagLabel) const;
  void Join(quint32 group, TCoveredYarn &yarn);
  void UpdateListed(quint32 group);
  // The live spec of yarn's twist spec in specs, or specs.end().
  static std::vector<TLiveSpec>::iterator FindSpec(std::vector<TLiveSpec> &specs,
                                                   const TCoveredYarn &yarn);

  bool m_built = false;
  bool m_building = false;  // Build fills m_listed once at its end
  std::vector<TLabelGroup> m_flagGroups;
  TLabelSlots m_flagSlots;
  std::vector<TFullLabelGroup> m_fullGroups;
  TLabelSlots m_fullSlots;
  // Groups with a conflict and at least one candidate (in m_flagGroups).
  std::unordered_set<quint32> m_listed;
};
