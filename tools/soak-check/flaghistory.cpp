/*
 * Keeps an indexed copy of the cards' yarns and stop marks at their end state, together with a map
 * from each flag label to the yarns carrying it. Replay first sets every changed yarn and card
 * back to its first row's old value. It then applies the rows one at a time and tests the labels
 * each row touched. A label becomes an event when it turns conflicting, which means running cards
 * carry it on yarns with different twist specs.
 */
#include "soak-check/flaghistory.h"

#include "cards/coveredyarn.h"
#include "cards/techcard.h"
#include "cards/techcards.h"

namespace {

const QString kFlagProperty = QStringLiteral("锦纶铝管标识");
const QString kStopProperty = QStringLiteral("停产标识");
const QString kStopped = QStringLiteral("是");
const QString kNoFlag = QStringLiteral("无");

// Empty and kNoFlag values carry no label, so they never enter m_yarnsByLabel and never make a
// conflict.
bool IsFlag(const QString &flag) { return !flag.isEmpty() && flag != kNoFlag; }

// The log keeps flags as the terminals sent them; the ERP's are read
// normalised.
QString Normalised(const QString &flag) { return TTechCard::NormalizeFlag(flag); }

}  // namespace

TFlagHistory::TFlagHistory(const TTechCards &cards) {
  for (int c = 0; c < cards.Count(); ++c) {
    const TTechCard &card = *cards.At(c);
    const int cardIndex = int(m_cards.size());
    TCardState state{card.BatchNum(), card.Outdated(), {}};
    // A card has up to two yarn slots; empty slots are skipped, so a card's yarns list holds
    // between zero and two indices.
    for (int i = 0; i < 2; ++i) {
      if (!card.HasYarn(i)) continue;
      const TCoveredYarn &yarn = *card.Yarn(i);
      const int yarnIndex = int(m_yarns.size());
      state.yarns.push_back(yarnIndex);
      // Two yarns of one name (a layered card with one twist twice): the
      // log cannot tell them apart; its rows go to the first.
      m_yarnByName.emplace(yarn.Name(), yarnIndex);
      m_yarns.push_back(
          {yarn.Name(), yarn.TwistSpec(), yarn.TubeSpec(), cardIndex, yarn.Flag(), {}});
    }
    m_cardByBatch.emplace(state.batchNum, cardIndex);
    m_cards.push_back(std::move(state));
  }
}

int TFlagHistory::YarnOf(const TFlagLogRow &row) const {
  const auto it = m_yarnByName.find(row.objName);
  return it == m_yarnByName.end() ? -1 : it->second;
}

int TFlagHistory::CardOf(const TFlagLogRow &row) const {
  const auto it = m_cardByBatch.find(row.objName);
  return it == m_cardByBatch.end() ? -1 : it->second;
}

QString TFlagHistory::LabelOf(int yarn) const {
  return TTechCard::FormatFlagLabel(m_yarns[size_t(yarn)].flag, m_yarns[size_t(yarn)].tubeSpec);
}

// Every yarn and card the rows change gets the value its first row replaced.
void TFlagHistory::SetBack(const std::vector<TFlagLogRow> &rows) {
  std::set<int> yarns, cards;
  for (const TFlagLogRow &row : rows) {
    if (row.property == kFlagProperty) {
      const int yarn = YarnOf(row);
      // Rows come in log order, so the first row's old value is the one from before the run; later
      // rows hold only values reached during it.
      if (yarn >= 0 && yarns.insert(yarn).second)
        m_yarns[size_t(yarn)].flag = Normalised(row.oldValue);
    } else if (row.property == kStopProperty) {
      const int card = CardOf(row);
      if (card >= 0 && cards.insert(card).second)
        m_cards[size_t(card)].outdated = row.oldValue == kStopped;
    }
  }
  // The label index is rebuilt because the flags set back here replace the end-state flags the
  // constructor read.
  m_yarnsByLabel.clear();
  for (size_t y = 0; y < m_yarns.size(); ++y)
    if (IsFlag(m_yarns[y].flag)) m_yarnsByLabel[LabelOf(int(y))].insert(int(y));
}

void TFlagHistory::SetFlag(int yarn, const QString &flag, const QString &terminal) {
  TYarnState &state = m_yarns[size_t(yarn)];
  // The yarn leaves its old label before the flag changes, because LabelOf reads the current flag;
  // erasing afterwards would hit the new label instead.
  if (IsFlag(state.flag)) m_yarnsByLabel[LabelOf(yarn)].erase(yarn);
  state.flag = flag;
  // A cleared flag forgets its terminal, so if the yarn is flagged again later, it is credited to
  // the terminal that gives that flag.
  state.givenBy = IsFlag(flag) ? terminal : QString();
  if (IsFlag(flag)) m_yarnsByLabel[LabelOf(yarn)].insert(yarn);
}

bool TFlagHistory::Conflicting(const QString &label) const {
  const auto it = m_yarnsByLabel.find(label);
  if (it == m_yarnsByLabel.end()) return false;
  const QString *nylon = nullptr;
  for (const int y : it->second) {
    const TYarnState &yarn = m_yarns[size_t(y)];
    // Yarns of stopped cards are skipped. Among the rest, running yarns with twist specs A, A, B
    // return true on reaching B.
    if (m_cards[size_t(yarn.card)].outdated) continue;
    if (!nylon)
      nylon = &yarn.twistSpec;
    else if (*nylon != yarn.twistSpec)
      return true;
  }
  return false;
}

// The yarn against one running yarn of another nylon: one whose flag another
// terminal gave during the run when the row gave this yarn its flag.
TFlagConflictEvent TFlagHistory::Event(const QString &label, const TFlagLogRow &row, int yarn,
                                       bool flagGiven) const {
  const TYarnState &own = m_yarns[size_t(yarn)];
  TFlagConflictEvent event{label, row.id, false, own.name, {}, own.givenBy, {}};
  for (const int y : m_yarnsByLabel.at(label)) {
    const TYarnState &other = m_yarns[size_t(y)];
    if (m_cards[size_t(other.card)].outdated || other.twistSpec == own.twistSpec) continue;
    // Counts as made by two terminals only for a flag row whose partner got its flag during the
    // run from a terminal other than the row's client.
    const bool byTwo = flagGiven && !other.givenBy.isEmpty() && other.givenBy != row.client;
    // The first partner found is kept unless a later partner is made by two terminals, and finding
    // such a partner ends the search.
    if (event.otherYarn.isEmpty() || byTwo) {
      event.otherYarn = other.name;
      event.otherTerminal = other.givenBy;
      event.byTwoTerminals = byTwo;
    }
    if (byTwo) break;
  }
  return event;
}

std::vector<TFlagConflictEvent> TFlagHistory::Replay(const std::vector<TFlagLogRow> &rows) {
  SetBack(rows);
  std::vector<TFlagConflictEvent> events;
  for (const TFlagLogRow &row : rows) {
    if (row.property == kFlagProperty) {
      const int yarn = YarnOf(row);
      if (yarn < 0) {
        ++m_unknownRows;
        continue;
      }
      const QString flag = Normalised(row.newValue);
      const QString label = TTechCard::FormatFlagLabel(flag, m_yarns[size_t(yarn)].tubeSpec);
      // before is read ahead of SetFlag so that only a row turning its label from clear to
      // conflicting makes an event; a flag added to a label that already conflicts makes none.
      const bool before = IsFlag(flag) && Conflicting(label);
      SetFlag(yarn, flag, row.client);
      if (IsFlag(flag) && !before && Conflicting(label))
        events.push_back(Event(label, row, yarn, true));
    } else if (row.property == kStopProperty) {
      const int card = CardOf(row);
      if (card < 0) {
        ++m_unknownRows;
        continue;
      }
      // The card's labels, each with one of its yarns, and whether they
      // conflicted before the mark changed.
      std::map<QString, std::pair<int, bool>> labels;
      for (const int y : m_cards[size_t(card)].yarns)
        if (IsFlag(m_yarns[size_t(y)].flag))
          labels.emplace(LabelOf(y), std::pair(y, Conflicting(LabelOf(y))));
      m_cards[size_t(card)].outdated = row.newValue == kStopped;
      for (const auto &[label, yarnBefore] : labels)
        if (!yarnBefore.second && Conflicting(label))
          events.push_back(Event(label, row, yarnBefore.first, false));
    }
  }
  return events;
}
