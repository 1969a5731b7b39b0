#include "cards/flaglabelguard.h"

#include <QList>
#include <exception>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "cards/coveredyarn.h"
#include "cards/techcard.h"
#include "cards/techcards.h"
#include "core/format.h"
#include "core/messagebox.h"
#include "core/runlog.h"
#include "data/dm.h"
#include "data/serialisedunit.h"

namespace {

const QString kNoFlag = QStringLiteral("无");
const QString kCheckFailedBox =
    QStringLiteral("更新工艺单失败：\r\n无法确认铝管标识%s没有冲突：%s");
const QString kConflictLog =
    QStringLiteral("flag %s refused for %s: %s carries %s with nylon %s in the ERP");
const QString kCheckFailedLog = QStringLiteral("flag label check of %s failed: %s");

const QString kLockTable = QStringLiteral("nylon_flag_lock");
const QString kLockColumn = QStringLiteral("flag");
constexpr int kLockKeyLength = 100;  // the key column's length
const QString kLockWhat = QStringLiteral("铝管标识%1的保存");

// The card itself and every card the ERP changed since the card list read
// it (techcards.h, StaleFrom). Only what MySQL 5.6 has: parameters_json is
// plain text there, parsed here by the card builder as the list parses it.
// With an index on updated_at the server reads the few changed rows; without
// one (the factory's table may have none) it compares one integer per row,
// evaluating no JSON, while the flag's lock row is held.
const QString kCardsTail =
    QStringLiteral(" from ct_technology where id = :id or updated_at >= :since");

using TCards = std::vector<std::unique_ptr<TTechCard>>;

TCards ReadCards(TTechCards &list, qint32 cardId, qint64 since) {
  return list.ReadCards(kCardsTail, [&](TTransactionQuery &query) {
    query.SetInt("id", cardId);
    query.SetInt("since", since);
  });
}

// Boxes that only inform (an OK button alone) wait while the lock row is
// held: a failure box left open would keep every terminal saving the same
// flag waiting. Boxes that ask are shown at once, their answer is needed.
class TDeferredBoxes {
 public:
  ~TDeferredBoxes() { Stop(); }
  void Start() {
    m_previous = InstallMessageBoxHandler([this](const MessageRequest &request) {
      if (request.buttons != int(MsgButton::Ok)) return m_previous(request);
      m_boxes.append(request);
      return MsgButton::Ok;
    });
    m_active = true;
  }
  void Stop() {
    if (m_active) InstallMessageBoxHandler(m_previous);
    m_active = false;
  }
  void Show() {
    Stop();
    const QList<MessageRequest> boxes = std::exchange(m_boxes, {});
    for (const MessageRequest &box : boxes)
      ShowMessage(box.text, box.icon, box.buttons, box.defaultButton, box.caption);
  }

 private:
  MessageHandler m_previous;
  QList<MessageRequest> m_boxes;
  bool m_active = false;
};

}  // namespace

TFlagLabelGuard::TFlagLabelGuard(const TCoveredYarn &yarn)
    : m_yarn(yarn), m_flag(TTechCard::NormalizeFlag(yarn.Flag())) {}

bool TFlagLabelGuard::IsClearing() const { return m_flag.isEmpty() || m_flag == kNoFlag; }

bool TFlagLabelGuard::Send(const std::function<bool()> &send) const {
  return IsClearing() ? send() : SendLocked(send);
}

TSerialisedUnit TFlagLabelGuard::LockUnit() const {
  return TSerialisedUnit(kLockTable, kLockColumn, m_flag.left(kLockKeyLength),
                         kLockWhat.arg(m_flag));
}

// Check and request run in one unit of the flag's lock row, which therefore
// stays locked until the service has stored the change (it commits before
// it answers) and the operation-log row is written; the next terminal's
// check then reads the change.
//
// The unit runs its body again after a deadlock or a lock-wait time-out.
// Rerunning the check is harmless (it reads the ERP again), but the request
// must never go out twice for one save. So the body sends at most once, and
// whatever the request raises (an operation-log row that could not be
// written) is kept and raised after the unit: no failure after the request
// can make the unit run again. The request touches no row of the unit's
// transaction (the operation group is read and the log row written on links
// of their own).
bool TFlagLabelGuard::SendLocked(const std::function<bool()> &send) const {
  std::optional<TConflict> conflict;
  bool sent = false;
  bool stored = false;
  std::exception_ptr sendFailure;
  TDeferredBoxes boxes;
  try {
    LockUnit().Run([&](TTransaction &) {
      if (sent) return;
      conflict = FindConflict();
      if (conflict) return;
      sent = true;
      boxes.Start();
      try {
        stored = send();
      } catch (...) {
        sendFailure = std::current_exception();
      }
      boxes.Stop();
    });
  } catch (const EKorvaneError &e) {
    boxes.Show();
    // Only ending the unit can fail once the request went out (the
    // connection lost at its commit): the change may be stored, so the
    // caller learns of it as of any failure after a change.
    if (sent) throw;
    ShowMessage(Format(kCheckFailedBox, {m_flag, e.Message()}), MsgIcon::Error);
    LogError(kCheckFailedLog, {m_flag, e.Message()});
    return false;
  }
  boxes.Show();
  if (sendFailure) std::rethrow_exception(sendFailure);
  if (conflict) {
    LogWarning(kConflictLog,
               {m_flag, m_yarn.Name(), conflict->yarnName, conflict->label, conflict->twistSpec});
    ShowMessage(kFlagConflictBox);
    return false;
  }
  return stored;
}

// The label and nylon are the yarn's as the ERP holds them now (its tube
// spec or nylon may have changed since the list was read); as in memory when
// its card is gone, which the service then refuses anyway. The cards are
// those the ERP changed since the list read them, as they are now, and the
// list's other cards as it holds them, which the ERP holds alike: the same
// cards as when every row of the ERP is read.
std::optional<TFlagLabelGuard::TConflict> TFlagLabelGuard::FindConflict() const {
  const TTechCard &own = *m_yarn.Card();
  TTechCards &list = own.Owner() ? *own.Owner() : TechCards();
  const std::optional<qint64> staleFrom = list.StaleFrom();
  const TCards fresh =
      ReadCards(list, own.Id(), staleFrom.value_or(std::numeric_limits<qint64>::min()));
  const int index = m_yarn.Index();
  QString tubeSpec = m_yarn.TubeSpec();
  QString twistSpec = m_yarn.TwistSpec();
  for (const auto &card : fresh)
    if (card->Id() == own.Id() && card->HasYarn(index)) {
      tubeSpec = card->TubeSpec();
      twistSpec = card->TwistSpec(index);
    }
  const QString label = TTechCard::FormatFlagLabel(m_flag, tubeSpec);
  std::unordered_set<qint32> freshIds;
  for (const auto &card : fresh) {
    freshIds.insert(card->Id());
    if (card->Outdated()) continue;
    for (int i = 0; i < 2; ++i) {
      if (!card->HasYarn(i) || (card->Id() == own.Id() && i == index)) continue;
      if (card->FlagLabel(i) == label && card->TwistSpec(i) != twistSpec)
        return TConflict{label, card->Name(i), card->TwistSpec(i)};
    }
  }
  if (!staleFrom) return std::nullopt;  // every card was read
  return FindListedConflict(list, freshIds, label, twistSpec);
}

// Among the list's cards that the ERP has not changed since: the card itself
// is always read afresh (or gone from the ERP).
std::optional<TFlagLabelGuard::TConflict> TFlagLabelGuard::FindListedConflict(
    const TTechCards &list, const std::unordered_set<qint32> &freshIds, const QString &label,
    const QString &twistSpec) const {
  const std::string labelUtf8 = label.toStdString();
  const std::string twistSpecUtf8 = twistSpec.toStdString();
  const qint32 ownId = m_yarn.Card()->Id();
  for (int c = 0; c < list.Count(); ++c) {
    const TTechCard &card = *list.At(c);
    if (card.Outdated() || card.Id() == ownId || freshIds.contains(card.Id())) continue;
    for (int i = 0; i < 2; ++i) {
      const TCoveredYarn *yarn = card.Yarn(i);
      if (yarn && yarn->StoredFlagLabelIs(labelUtf8) && !yarn->TwistSpecIs(twistSpecUtf8))
        return TConflict{label, yarn->Name(), yarn->TwistSpec()};
    }
  }
  return std::nullopt;
}
