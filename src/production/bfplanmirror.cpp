#include "production/bfplanmirror.h"

#include <QHash>
#include <string>

#include "cards/techcardexception.h"
#include "core/format.h"
#include "data/dm.h"
#include "data/serialisedunit.h"
#include "data/transaction.h"
#include "production/bfplanerrors.h"
#include "production/machines.h"

namespace {

const QString kSelectVersion = QStringLiteral(
    "select IFNULL(MAX(plan_num), 0), IFNULL(MAX(has_printed), 0) from bf_plan_from_erp where "
    "plan_date=:plan_date");
const QString kCallUpdate = QStringLiteral(
    "select fnUpdateBFPlan(:plan_date,:new_plan_num,:machine_num,:need_nylon,:cy_no,:dir_upper,"
    ":dir_lower,:plan_start,:plan_last_mod,:lt_duration)");
const QString kCountCurrentRows = QStringLiteral(
    "select count(*) from bf_plan_from_erp where plan_date=:plan_date and "
    "machine_plan_num=:old_plan_num");
const QString kSetPlanNum =
    QStringLiteral("update bf_plan_from_erp set plan_num=:new_plan_num where plan_date=:plan_date");
// The new version and the carried rows in one statement; the carried
// machines' condition is appended (MachineCondition) before the closing ")".
const QString kSetPlanNumAndCarry = QStringLiteral(
    "update bf_plan_from_erp set plan_num=:new_plan_num, machine_plan_num=if(machine_plan_num="
    ":old_plan_num%1, :new_plan_num, machine_plan_num) where plan_date=:plan_date");

const QString kPassName = QStringLiteral("%s的包覆计划同步");
const QString kVersionLimit = QStringLiteral("%s的包覆计划已有%d个版本，不能再生成新版本");
const QString kStoredOutOfRange =
    QStringLiteral("%s的包覆计划版本号%d或打印次数%d超出范围（0~%d）");

constexpr int kLtDuration = 4;  // hours of a winding window

QString DateText(const QDate &date) { return date.toString(QStringLiteral("yyyy-MM-dd")); }

// " and machine_num in(:m0,:m1,…)" (or "not in"), one bound value per
// machine number; the numbers are bound by BindMachines.
QString MachineCondition(const char *op, int count) {
  QString text = QStringLiteral(" and machine_num %1(").arg(QLatin1String(op));
  for (int i = 0; i < count; ++i)
    text += (i ? QStringLiteral(",:m") : QStringLiteral(":m")) + QString::number(i);
  return text + QLatin1Char(')');
}

void BindMachines(TTransactionQuery &query, const QStringList &machines) {
  for (int i = 0; i < machines.size(); ++i) {
    const std::string name = "m" + std::to_string(i);
    query.SetText(name.c_str(), machines.at(i));
  }
}

}  // namespace

std::vector<TBFPlanMirror::MachineCall> TBFPlanMirror::MachineCalls(
    const std::vector<std::unique_ptr<TBFMachinePlan>> &plans) {
  std::vector<MachineCall> calls;
  QHash<QString, size_t> byMachine;
  for (const auto &plan : plans) {
    const QString &number = plan->Machine->MachineNum;
    auto found = byMachine.constFind(number);
    if (found == byMachine.cend()) {
      byMachine.insert(number, calls.size());
      calls.push_back({plan.get(), {plan.get()}});
      continue;
    }
    MachineCall &call = calls[*found];
    call.all.push_back(plan.get());
    if (!call.plan->NeedNylon && plan->NeedNylon) call.plan = plan.get();
  }
  return calls;
}

// The date's row of bf_plan_mirror_lock is held for the whole pass, so two
// terminals reloading the same date take turns; a pass that met a deadlock
// or a lock-wait time-out runs again from the start.
void TBFPlanMirror::Run(const std::vector<std::unique_ptr<TBFMachinePlan>> &plans) {
  const std::vector<MachineCall> calls = MachineCalls(plans);
  Counters counters;
  TSerialisedUnit(QStringLiteral("bf_plan_mirror_lock"), QStringLiteral("plan_date"), m_planDate,
                  Format(kPassName, {DateText(m_planDate)}))
      .Run([&](TTransaction &transaction) { counters = Pass(transaction, calls); });
  m_planNum = quint8(counters.planNum);
  m_printNum = quint8(counters.printNum);
}

// The counters reach PlanNum and PrintNum only after the commit, so a
// failed pass leaves them as they were.
TBFPlanMirror::Counters TBFPlanMirror::Pass(TTransaction &transaction,
                                            const std::vector<MachineCall> &calls) {
  Counters counters = ReadVersion(transaction);
  const int planNum = counters.planNum;
  const int newPlanNum = planNum + 1;

  QStringList nylonMachines;  // machines that need nylon, each once
  QStringList carried;        // of those, the unchanged ones (rows carried forward)
  bool changed = CallUpdates(transaction, calls, newPlanNum);
  for (const MachineCall &call : calls) {
    if (!call.plan->NeedNylon) continue;
    nylonMachines.append(call.plan->Machine->MachineNum);
    if (call.plan->Changed == 0) carried.append(call.plan->Machine->MachineNum);
  }
  // A machine with a current row that the ERP plan no longer lists was not
  // asked about: its row would silently stay in the current version.
  if (!changed) changed = CurrentRowsOutside(transaction, nylonMachines, planNum);
  if (changed) {
    if (newPlanNum > kMaxPlanVersion)
      throw ETechCardException(Format(kVersionLimit, {DateText(m_planDate), planNum}));
    MakeVersion(transaction, carried, planNum, newPlanNum);
    counters.planNum = newPlanNum;
  }
  return counters;
}

TBFPlanMirror::Counters TBFPlanMirror::ReadVersion(TTransaction &transaction) {
  auto query = fmDM().NewAppQuery(&transaction);
  query->SetSQL(kSelectVersion);
  query->SetDate("plan_date", m_planDate);
  query->Open();
  const qint64 planNum = query->AsInt(0);
  const qint64 printNum = query->AsInt(1);
  query->Close();
  if (planNum < 0 || planNum > kMaxPlanVersion || printNum < 0 || printNum > kMaxPlanVersion)
    throw ETechCardException(
        Format(kStoredOutOfRange, {DateText(m_planDate), planNum, printNum, kMaxPlanVersion}));
  return {int(planNum), int(printNum)};
}

// Returns whether some machine's requirement changed; sets Changed of every
// plan to the answer for its machine.
bool TBFPlanMirror::CallUpdates(TTransaction &transaction, const std::vector<MachineCall> &calls,
                                int newPlanNum) {
  auto query = fmDM().NewAppQuery(&transaction);
  query->SetSQL(kCallUpdate);
  query->SetDate("plan_date", m_planDate);
  query->SetInt("new_plan_num", newPlanNum);
  query->SetInt("lt_duration", kLtDuration);
  bool changed = false;
  for (const MachineCall &call : calls) {
    const TBFMachinePlan &plan = *call.plan;
    query->SetText("machine_num", plan.Machine->MachineNum);
    query->SetInt("need_nylon", plan.NeedNylon ? 1 : 0);
    query->SetText("cy_no", plan.PlannedBatchNum());
    query->SetText("dir_upper", plan.Planned.DirUp);
    query->SetText("dir_lower", plan.Planned.DirDown);
    query->SetDateTime("plan_start", UnixToLocalDateTime(plan.PlanActionTime));
    query->SetDateTime("plan_last_mod", UnixToLocalDateTime(plan.UpdatedAt));
    query->Open();
    const qint32 answer = qint32(query->AsInt(0));
    query->Close();
    for (TBFMachinePlan *each : call.all) each->Changed = answer;
    changed = changed || answer != 0;
  }
  return changed;
}

bool TBFPlanMirror::CurrentRowsOutside(TTransaction &transaction, const QStringList &nylonMachines,
                                       int planNum) {
  auto query = fmDM().NewAppQuery(&transaction);
  QString sql = kCountCurrentRows;
  if (!nylonMachines.isEmpty()) sql += MachineCondition("not in", int(nylonMachines.size()));
  query->SetSQL(sql);
  query->SetDate("plan_date", m_planDate);
  query->SetInt("old_plan_num", planNum);
  BindMachines(*query, nylonMachines);
  query->Open();
  const bool found = query->AsInt(0) > 0;
  query->Close();
  return found;
}

// The date's rows take the new version number, and the unchanged machines'
// rows are carried into it, in one statement rather than one per machine:
// a reload sends a fixed number of statements besides the per-machine calls.
void TBFPlanMirror::MakeVersion(TTransaction &transaction, const QStringList &carried, int planNum,
                                int newPlanNum) {
  auto query = fmDM().NewAppQuery(&transaction);
  if (carried.isEmpty()) {
    query->SetSQL(kSetPlanNum);
  } else {
    query->SetSQL(kSetPlanNumAndCarry.arg(MachineCondition("in", int(carried.size()))));
    query->SetInt("old_plan_num", planNum);
    BindMachines(*query, carried);
  }
  query->SetInt("new_plan_num", newPlanNum);
  query->SetDate("plan_date", m_planDate);
  query->ExecSQL();
}
