// The changes this program makes to ERP tech cards: a covered yarn's nylon
// tube flag and a card's production-stopped mark. Each goes through the ERP's
// parameter web service (erpparamservice.h) and, once accepted, becomes one
// row of the operation log. A failed call changes nothing in memory and
// writes no row; the user sees why.
//
// Every change the ERP holds is logged exactly once, or the user is told it
// is not: an answer lost on the way is settled from the card's ERP row
// before anyone is told anything (erpcardcheck.h), and the row of an
// accepted change is written with retries (operationlogretry.h). When the
// ERP row cannot be read either, or the log row still cannot be written, the
// user is told so and the run log keeps the whole change.
#include "cards/coveredyarn.h"
#include "cards/erpcardcheck.h"
#include "cards/erpparamservice.h"
#include "cards/flaglabelguard.h"
#include "cards/operationlogretry.h"
#include "cards/techcard.h"
#include "core/format.h"
#include "core/messagebox.h"
#include "core/runlog.h"
#include "data/actinguser.h"
#include "data/connectionsettings.h"
#include "data/operationlog.h"

namespace {

const QString kFailedBox = QStringLiteral("更新工艺单失败：");
const QString kFailedLog = QStringLiteral("update tech-card failed: %s");
const QString kLineBreak = QStringLiteral("\r\n");
const QString kUnknownReason = QStringLiteral(
    "ERP服务没有给出确定的回答（%s），也无法从ERP数据库读出工艺单%s（%s）。"
    "工艺单可能已经修改，也可能没有；这次修改没有记入操作日志，请在ERP中核对。");
const QString kUnknownLog = QStringLiteral(
    "update tech-card result unknown, not in the operation log: card %d, batch %s, %s, "
    "operator %s, group %d; answer: %s; card row: %s");
const QString kStillPendingReason = QStringLiteral(
    "ERP服务没有及时回答（%s），工艺单%s目前还没有这次修改，但ERP服务可能稍后仍会执行它。"
    "这次修改没有记入操作日志，请稍后在ERP中核对。");
const QString kSettledLog =
    QStringLiteral("update tech-card answer lost (%s); the card's ERP row shows the change %s");
// Added to the reason of a failure that the card's ERP row settled.
const QString kSettledNotApplied = QStringLiteral("。ERP数据库中的工艺单没有这次修改");
const QString kApplied = QStringLiteral("applied");
const QString kNotApplied = QStringLiteral("not applied");
const QString kUnloggedLog = QStringLiteral(
    "operation log row not written: op_time %s, operator %s, client %s, op_group_id %d, "
    "op_type %s, obj_class %s, obj_name %s, obj_property %s, old_value %s, new_value %s, "
    "op_desc %s; reason: %s");

// Operation-log texts.
const QString kFlagDesc = QStringLiteral("修改单个工艺单的铝管标识");
const QString kOutdatedDesc = QStringLiteral("修改单个工艺单的停产标识");
const QString kOpType = QStringLiteral("修改");
const QString kObjClass = QStringLiteral("工艺单");
const QString kFlagProperty = QStringLiteral("锦纶铝管标识");
const QString kOutdatedProperty = QStringLiteral("停产标识");
const QString kYes = QStringLiteral("是");
const QString kNo = QStringLiteral("否");

// Parameters of the card's JSON.
const QString kFlagKeys[2] = {QStringLiteral("p16"), QStringLiteral("p133")};
const QString kOutdatedKey = QStringLiteral("p_outdated");
const QString kOutdatedOn = QStringLiteral("1");
const QString kOutdatedOff = QStringLiteral("0");

// The record of one user action: the caller's, or a new group made here
// and handed back through rec.
TOperationRec &ActionRecord(std::unique_ptr<TOperationRec> &rec, const QString &desc) {
  if (!rec) {
    rec = std::make_unique<TOperationRec>();
    NewOperationGroup(*rec);
    rec->op_desc = desc;
  }
  return *rec;
}

void SetObject(TOperationRec &rec, const QString &name, const QString &property,
               const QString &oldValue, const QString &newValue) {
  rec.op_type = kOpType;
  rec.obj_class = kObjClass;
  rec.obj_name = name;
  rec.obj_property = property;
  rec.old_value = oldValue;
  rec.new_value = newValue;
}

QString ParamsText(const QList<TParamChange> &params) {
  QStringList texts;
  for (const TParamChange &param : params)
    texts.append(param.name + QLatin1Char('=') + param.value);
  return texts.join(QLatin1Char(','));
}

// An unanswered call, settled from the card's ERP row: answer becomes
// accepted when the row holds the change and stays as it is when it does
// not. False when the row cannot be read: the user has been told that
// nobody knows.
bool SettleFromErp(const TTechCard &card, const TErpParamRequest &request,
                   const QList<TParamChange> &params, const TOperationRec &rec,
                   TErpServiceAnswer &answer) {
  const TCardCheck check = CheckChangeInErp(card.Id(), request.Modifier(), params);
  if (check.state == TCardCheckState::Unreadable) {
    ShowMessage(kChangeResultUnknownBox + kLineBreak +
                    Format(kUnknownReason, {answer.error, card.BatchNum(), check.error}),
                MsgIcon::Error);
    LogError(kUnknownLog, {card.Id(), card.BatchNum(), ParamsText(params), rec.operator_,
                           rec.op_group_id, answer.error, check.error});
    return false;
  }
  const bool applied = check.state == TCardCheckState::Applied;
  LogWarning(kSettledLog, {answer.error, applied ? kApplied : kNotApplied});
  // A request still waiting in a busy service may be applied after this
  // look: the user must not take it for refused.
  if (!applied && answer.mayStillApply) {
    ShowMessage(kChangeResultUnknownBox + kLineBreak +
                    Format(kStillPendingReason, {answer.error, card.BatchNum()}),
                MsgIcon::Error);
    LogError(kUnknownLog, {card.Id(), card.BatchNum(), ParamsText(params), rec.operator_,
                           rec.op_group_id, answer.error, kNotApplied});
    return false;
  }
  if (applied)
    answer = TErpServiceAnswer{TErpOutcome::Accepted, check.updatedAt, QString()};
  else
    answer.error += kSettledNotApplied;
  return true;
}

// The change is in the ERP whatever happens here; the user learns when the
// log misses it, and the run log keeps the row.
void LogAcceptedChange(const TOperationRec &rec) {
  QString reason;
  if (WriteOperationRetrying(rec, &reason)) return;
  LogError(kUnloggedLog, {rec.op_time.toString(Qt::ISODate), rec.operator_, rec.client,
                          rec.op_group_id, rec.op_type, rec.obj_class, rec.obj_name,
                          rec.obj_property, rec.old_value, rec.new_value, rec.op_desc, reason});
  ShowMessage(kChangeNotLoggedBox + kLineBreak + reason, MsgIcon::Warning);
}

}  // namespace

bool TTechCard::UpdateParams(const QList<TParamChange> &params, const TOperationRec &rec) {
  const TActingUser user = ActingUser();
  const TDeploymentSettings &settings = TDeploymentSettings::Current();
  const TErpParamRequest request(settings.erpServiceAddress, m_id, user.loginId, user.userName,
                                 params, settings.erpServicePercentEncode);
  TErpServiceAnswer answer = request.Send();
  if (answer.outcome == TErpOutcome::Unanswered &&
      !SettleFromErp(*this, request, params, rec, answer))
    return false;
  if (!answer.Accepted()) {
    ShowMessage(kFailedBox + kLineBreak + answer.error, MsgIcon::Error);
    LogError(kFailedLog, {answer.error});
    return false;
  }
  SetUpdated(user.loginId, answer.updateAt);
  LogAcceptedChange(rec);
  return true;
}

bool TTechCard::SetOutdated(bool outdated, std::unique_ptr<TOperationRec> &rec) {
  if (outdated == m_outdated) return true;
  TOperationRec &action = ActionRecord(rec, kOutdatedDesc);
  SetObject(action, BatchNum(), kOutdatedProperty, m_outdated ? kYes : kNo,
            m_outdated ? kNo : kYes);
  if (!UpdateParams({{kOutdatedKey, outdated ? kOutdatedOn : kOutdatedOff}}, action)) return false;
  SetOutdatedMark(outdated);
  return true;
}

bool TTechCard::SetOutdated(bool outdated) {
  std::unique_ptr<TOperationRec> rec;
  return SetOutdated(outdated, rec);
}

bool TCoveredYarn::SaveFlag(std::unique_ptr<TOperationRec> &rec) {
  if (!IsModified()) return true;
  const auto send = [&] {
    TOperationRec &action = ActionRecord(rec, kFlagDesc);
    SetObject(action, Name(), kFlagProperty, SavedFlag(), Flag());
    return m_card->UpdateParams({{kFlagKeys[m_index], Flag()}}, action);
  };
  if (!TFlagLabelGuard(*this).Send(send)) return false;  // checked against the ERP as it is now
  // Only the flag was sent: an edited p29/p299 stays edited.
  m_savedFlag = m_flag;
  return true;
}

bool TCoveredYarn::SaveFlag() {
  std::unique_ptr<TOperationRec> rec;
  return SaveFlag(rec);
}

bool TCoveredYarn::SetOutdated(bool outdated, std::unique_ptr<TOperationRec> &rec) {
  return m_card->SetOutdated(outdated, rec);
}

bool TCoveredYarn::SetOutdated(bool outdated) { return m_card->SetOutdated(outdated); }
