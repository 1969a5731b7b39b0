/*
 * Builds the texts the covering-plan grid shows for a machine plan. TOpDetail keeps a card both by
 * id and by pointer. When its list's ReloadCount has moved on, Card() looks the card up again
 * through FindById and picks the layers' yarns again. Each text method calls Card() first and
 * returns empty without a card. It joins two layers' values with CR LF only when SingleYarn or
 * SameFlag say the layers differ. TBFMachinePlan forwards to its Current and Planned details, maps
 * the action code to a status text, and names the planned yarns that use a given nylon twist spec.
 */
#include "production/bfmachineplan.h"

#include <iterator>

#include "cards/techcard.h"
#include "cards/techcardexception.h"
#include "cards/techcards.h"
#include "data/dm.h"
#include "production/bfplan.h"
#include "production/machines.h"

namespace {

const QString kNoCard = QStringLiteral("没找到工艺单");
const QString kLineBreak = QStringLiteral("\r\n");
const QString kBothLayers = QStringLiteral("(S+Z)");
const QString kUpperAndLower = QStringLiteral("(上下层)");
const QString kUpperOnly = QStringLiteral("(上层)");
const QString kLowerOnly = QStringLiteral("(下层)");

// Indexed by the action code: entry n is the text of Status n, so the order of the entries must
// not change.
const QString kStatusTexts[] = {
    QStringLiteral("未定义"),   QStringLiteral("生头"),     QStringLiteral("生接头"),
    QStringLiteral("接头"),     QStringLiteral("随机换管"), QStringLiteral("整理换管"),
    QStringLiteral("落纱整理"), QStringLiteral("改开"),     QStringLiteral("续开"),
    QStringLiteral("提前落纱"), QStringLiteral("落纱改开"), QStringLiteral("中途停机"),
    QStringLiteral("撤管"),     QStringLiteral("落纱停机"), QStringLiteral("开机"),
    QStringLiteral("落纱续开")};

// The upper layer's text comes first and the lower layer's second, matching the two-line cells of
// the grid.
QString TwoLines(const QString &first, const QString &second) {
  return first + kLineBreak + second;
}

}  // namespace

// The id and the list's ReloadCount are kept beside the pointer so Card() can later tell that the
// list was replaced. PickYarns runs last because it compares against DirUp and DirDown.
void TOpDetail::Assign(TTechCard *card, const QString &dirUp, const QString &dirDown) {
  m_cardId = card->Id();
  m_list = card->Owner();
  m_card = card;
  m_reloadCount = m_list ? m_list->ReloadCount() : 0;
  DirUp = dirUp;
  DirDown = dirDown;
  PickYarns(*card);
}

void TOpDetail::PickYarns(const TTechCard &card) {
  // Example: a card with only yarn 0, twist "S", with DirUp "S" and DirDown "Z", gives UpperIdx 0
  // and LowerIdx 0, so both layers point at the same yarn.
  UpperIdx = card.HasYarn(0) && card.Twist(0) == DirUp ? 0 : 1;
  LowerIdx = card.HasYarn(1) && card.Twist(1) == DirDown ? 1 : 0;
}

// A card taken outside any list (m_list null) is never stale.
bool TOpDetail::CardStale() const { return m_list && m_reloadCount != m_list->ReloadCount(); }

// The card read again may carry other yarns, so the layers' yarns are picked
// again as well (they belong to the card, not to the pointer).
TTechCard *TOpDetail::Card() const {
  if (CardStale()) {
    m_card = nullptr;  // never the freed card, even when the look-up throws
    // The count is taken before the look-up, so a look-up that finds nothing or throws is not
    // repeated: later calls see a fresh count and return null.
    m_reloadCount = m_list->ReloadCount();
    m_card = m_list->FindById(m_cardId);
    // PickYarns changes UpperIdx and LowerIdx, which are not mutable, hence the cast inside this
    // const method.
    if (m_card) const_cast<TOpDetail *>(this)->PickYarns(*m_card);
  }
  return m_card;
}

bool TOpDetail::SingleYarn() const {
  const TTechCard *card = Card();
  if (!card) throw ETechCardException(kNoCard);
  // Example: yarns 0 and 1 both present with DirUp "S" and DirDown "Z" gives false; a missing yarn
  // or equal twists give true.
  return !(card->HasYarn(0) && card->HasYarn(1) && DirUp != DirDown);
}

bool TOpDetail::SameFlag() const {
  const TTechCard *card = Card();
  if (!card) throw ETechCardException(kNoCard);
  return !(card->HasYarn(0) && card->HasYarn(1) && card->Flag(UpperIdx) != card->Flag(LowerIdx));
}

QString TOpDetail::DirText() const {
  if (!Card()) return {};
  // Card() is checked first, so SingleYarn cannot throw here.
  return SingleYarn() ? DirUp : TwoLines(DirUp, DirDown);
}

QString TOpDetail::NylonBatchText() const {
  const TTechCard *card = Card();
  if (!card) return {};
  // The upper yarn is found by its twist text, not by UpperIdx. The lower yarn is looked up only
  // when the twists differ.
  const QString upper = card->YarnByTwist(DirUp)->NylonBatch();
  return SingleYarn() ? upper : TwoLines(upper, card->YarnByTwist(DirDown)->NylonBatch());
}

// Decided by the flags, not by the twists: two layers with one flag carry one
// kind of tube.
QString TOpDetail::NylonTwistText() const {
  const TTechCard *card = Card();
  if (!card) return {};
  const QString upper = card->YarnByTwist(DirUp)->NylonTwist();
  return SameFlag() ? upper : TwoLines(upper, card->YarnByTwist(DirDown)->NylonTwist());
}

QString TOpDetail::FlagText() const {
  const TTechCard *card = Card();
  if (!card) return {};
  const QString upper = card->Flag(UpperIdx);
  return SameFlag() ? upper : TwoLines(upper, card->Flag(LowerIdx));
}

QString TOpDetail::TubeCountText(qint32 spindles) const {
  if (!Card()) return {};
  if (SameFlag()) return QString::number(spindles);
  // Example: 96 spindles with different flags gives "48" over "48"; 95 gives 47 and 47 by integer
  // division.
  const QString half = QString::number(spindles / 2);
  return TwoLines(half, half);
}

bool TBFMachinePlan::Visible() const { return Plan->MachineVisible(Machine); }

QString TBFMachinePlan::StatusText() const { return StatusText(Status); }

QString TBFMachinePlan::StatusText(qint32 status) {
  // Negative codes and codes past the array come back as decimal numbers, for example 20 gives
  // "20".
  if (status >= 0 && status < qint32(std::size(kStatusTexts))) return kStatusTexts[status];
  return QString::number(status);
}

// The codes are the same action codes whose texts kStatusTexts holds.
bool TBFMachinePlan::IsTubeChange() const {
  switch (Status) {
    case 4:
    case 5:
    case 7:
    case 8:
    case 10:
    case 12:
    case 14:
    case 15:
      return true;
    default:
      return false;
  }
}

QString TBFMachinePlan::UpdatedAtText() const { return DateTimeToText(UpdatedAt); }
// Both times are kept as ERP Unix seconds and converted only when shown.
QDateTime TBFMachinePlan::PlanStart() const { return UnixToLocalDateTime(PlanActionTime); }
QString TBFMachinePlan::PlanStartText() const { return DateTimeToText(PlanActionTime); }

QString TBFMachinePlan::CurrentBatchNum() const {
  // Each of these reads through Card(), so a reloaded list is followed, and a missing card yields
  // an empty text instead of an exception.
  const TTechCard *card = Current.Card();
  return card ? card->BatchNum() : QString();
}
QString TBFMachinePlan::CurrentTubeSpec() const {
  const TTechCard *card = Current.Card();
  return card ? card->TubeSpec() : QString();
}
QString TBFMachinePlan::PlannedBatchNum() const {
  const TTechCard *card = Planned.Card();
  return card ? card->BatchNum() : QString();
}
QString TBFMachinePlan::PlannedTubeSpec() const {
  const TTechCard *card = Planned.Card();
  return card ? card->TubeSpec() : QString();
}

QString TBFMachinePlan::CurrentTubeCountText() const {
  // A plan without a machine counts 0 spindles, giving "0", or "0" over "0" when the flags differ.
  return Current.TubeCountText(Machine ? Machine->Spindles : 0);
}
QString TBFMachinePlan::PlannedTubeCountText() const {
  return Planned.TubeCountText(Machine ? Machine->Spindles : 0);
}

QString TBFMachinePlan::NylonNeedText(const QString &twistSpec) const {
  if (!NeedNylon) return {};
  const TTechCard *card = Planned.Card();
  if (!card) return {};
  // A layer's yarn counts only when it exists and its twist spec equals twistSpec; its result is
  // then that yarn's name.
  auto layerName = [&](qint32 index) {
    return card->HasYarn(index) && card->TwistSpec(index) == twistSpec ? card->Name(index)
                                                                       : QString();
  };
  const QString upper = layerName(Planned.UpperIdx);
  const QString lower = layerName(Planned.LowerIdx);
  // A layered card is named by its batch number, with a suffix telling which layers need the
  // nylon.
  if (card->Layered()) {
    if (!upper.isEmpty() && !lower.isEmpty()) return card->BatchNum() + kUpperAndLower;
    if (!upper.isEmpty()) return card->BatchNum() + kUpperOnly;
    if (!lower.isEmpty()) return card->BatchNum() + kLowerOnly;
    return {};
  }
  if (!upper.isEmpty() && !lower.isEmpty())
    return upper == lower ? upper : TTechCard::FormatTwistSpec(card->BatchNum(), kBothLayers);
  return upper.isEmpty() ? lower : upper;
}
