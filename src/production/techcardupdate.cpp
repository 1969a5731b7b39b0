// The changes this program makes to ERP tech cards: a covered yarn's nylon
// tube flag and a card's production-stopped mark. Each goes through the ERP's
// parameter web service (erpparamservice.h) and, once accepted, becomes one
// row of the operation log. A failed call changes nothing in memory and
// writes no row; the user sees why.
#include "data/actinguser.h"
#include "data/connectionsettings.h"
#include "production/coveredyarn.h"
#include "production/erpparamservice.h"
#include "core/messagebox.h"
#include "data/operationlog.h"
#include "core/runlog.h"
#include "production/techcard.h"

namespace {

const QString kFailedBox = QStringLiteral("更新工艺单失败：");
const QString kFailedLog = QStringLiteral("update tech-card failed: %s");
const QString kLineBreak = QStringLiteral("\r\n");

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

}  // namespace

bool TTechCard::UpdateParams(const QList<TParamChange> &params, const TOperationRec &rec) {
  const TActingUser user = ActingUser();
  const TErpParamRequest request(TDeploymentSettings::Current().erpServiceAddress, m_id,
                                 user.loginId, user.userName, params);
  const TErpServiceAnswer answer = request.Send();
  if (!answer.ok) {
    ShowMessage(kFailedBox + kLineBreak + answer.error, MsgIcon::Error);
    LogError(kFailedLog, {answer.error});
    return false;
  }
  SetUpdated(user.loginId, answer.updateAt);
  WriteOperation(rec);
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
  TOperationRec &action = ActionRecord(rec, kFlagDesc);
  SetObject(action, Name(), kFlagProperty, SavedFlag(), Flag());
  if (!m_card->UpdateParams({{kFlagKeys[m_index], Flag()}}, action)) return false;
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
