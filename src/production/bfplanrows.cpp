/*
 * Builds the covering-plan grid's rows from a TBFPlan. The constructor walks the visible machine
 * plans, and MakeRow fills each row's cells and paint flags. CheckNote applies the start-time and
 * tube-change rules and counts errors. Text turns the card exceptions of single cells into
 * collected messages, so one bad yarn does not stop the fill. Rows are finally regrouped so that
 * those needing nylon lead.
 */
#include "production/bfplanrows.h"

#include <algorithm>

#include "cards/techcardexception.h"
#include "core/format.h"
#include "data/wallclock.h"
#include "production/bfplan.h"
#include "production/machines.h"

namespace {

const QString kNoStartTime = QStringLiteral("计划执行时间未填");
const QString kOutOfRange = QStringLiteral("计划执行时间不在允许范围");
const QString kAfterMidnight = QStringLiteral("计划执行时间在后半夜，需要修改");
const QString kNeedButNoChange = QStringLiteral("包覆计划指示需要备管，但可能是错的");
const QString kChangeButNoNeed = QStringLiteral("包覆计划指示无需备管，但可能是错的");
const QString kNoNeed = QStringLiteral("无需备管");
const QString kSingleTwist = QStringLiteral("单捻：%s");
const QString kTwoLayers = QStringLiteral("上层：%s\r\n下层：%s");
const QString kTextError = QStringLiteral("%s计划错误：%s");

constexpr qint64 kDay = 86400;
constexpr qint64 kShiftStart = kDay / 3;  // 08:00

// Seconds from the plan date's midnight to t, read on the calendar (the
// plan's times are wall-clock times).
qint64 SecondsFromMidnight(const QDate &planDate, const QDateTime &t) {
  // A start on the day after the plan date at 07:00 gives 1 × 86400 + 25200 = 111600.
  return planDate.daysTo(t.date()) * kDay + t.time().msecsSinceStartOfDay() / 1000;
}

}  // namespace

const QStringList &TBFPlanRows::ColumnTitles() {
  static const QStringList titles = {QStringLiteral("包覆机台号"),
                                     QStringLiteral("运行批号"),
                                     QStringLiteral("运行\r\n包纱捻向"),
                                     QStringLiteral("运行\r\n锭数"),
                                     QStringLiteral("机台计划"),
                                     QStringLiteral("计划批号"),
                                     QStringLiteral("计划\r\n包纱捻向"),
                                     QStringLiteral("锦纶批号"),
                                     QStringLiteral("锦纶\r\n捻向"),
                                     QStringLiteral("铝管\r\n规格"),
                                     QStringLiteral("铝管标识"),
                                     QStringLiteral("备管\r\n数量"),
                                     QStringLiteral("开始执行时间"),
                                     QStringLiteral("计划最后修改时间"),
                                     QStringLiteral("说明")};
  return titles;
}

TBFPlanRows::TBFPlanRows(const TBFPlan &plan, bool allowAfterMidnight) {
  const TBFMachinePlans *plans = plan.MachinePlans();
  // A plan that does not exist or has no machine plans yields no rows, no errors and an error
  // count of zero.
  if (plan.Exists() && plans) {
    for (const auto &machinePlan : plans->Items()) {
      if (!machinePlan->Visible()) continue;
      m_rows.push_back(MakeRow(*machinePlan, plan.Date(), allowAfterMidnight));
    }
  }
  // The regrouping runs after every row is built and keeps plan order inside each group, so
  // FindByMachine sees a machine's nylon-needing row before its others.
  std::stable_partition(m_rows.begin(), m_rows.end(),
                        [](const TBFPlanRow &row) { return row.Plan->NeedNylon; });
}

const TBFPlanRow *TBFPlanRows::FindByMachine(const QString &machineNum) const {
  for (const TBFPlanRow &row : m_rows)
    if (row.Cells[bcMachine] == machineNum) return &row;
  return nullptr;
}

TBFPlanRow TBFPlanRows::MakeRow(TBFMachinePlan &plan, const QDate &planDate,
                                bool allowAfterMidnight) {
  TBFPlanRow row;
  row.Plan = &plan;
  auto &cells = row.Cells;
  cells[bcMachine] = plan.Machine->MachineNum;
  // Without a current card the three current columns stay empty strings.
  if (plan.Current.Card()) {
    cells[bcCurrentBatch] = plan.CurrentBatchNum();
    cells[bcCurrentDir] = plan.CurrentDirText();
    cells[bcCurrentTubes] = plan.CurrentTubeCountText();
  }
  cells[bcStatus] = plan.StatusText();
  // Planned columns are filled only when there is a planned card and the machine needs nylon;
  // otherwise they stay empty.
  if (plan.Planned.Card() && plan.NeedNylon) {
    cells[bcPlannedBatch] = plan.PlannedBatchNum();
    cells[bcPlannedDir] = plan.PlannedSingleYarn()
                              ? Format(kSingleTwist, {plan.Planned.DirUp})
                              : Format(kTwoLayers, {plan.Planned.DirUp, plan.Planned.DirDown});
    // These two go through Text because their getters can throw; a failure leaves just that cell
    // empty.
    cells[bcNylonBatch] = Text(plan, &TBFMachinePlan::PlannedNylonBatchText);
    cells[bcNylonTwist] = Text(plan, &TBFMachinePlan::PlannedNylonTwistText);
    cells[bcTubeSpec] = plan.PlannedTubeSpec();
    cells[bcFlag] = plan.PlannedFlagText();
    cells[bcTubeCount] = plan.PlannedTubeCountText();
  }
  cells[bcStart] = plan.PlanStartText();
  cells[bcUpdatedAt] = plan.UpdatedAtText();
  // row.Error is set through the pointer. Every note that counts as an error raises m_errorCount,
  // including the non-nylon "change but no need" case.
  cells[bcNote] = CheckNote(plan, planDate, allowAfterMidnight, &row.Error);
  if (row.Error) ++m_errorCount;
  row.Greyed = !plan.NeedNylon;
  // A nylon row with any note is painted as an error. So is any row whose NeedNylon disagrees with
  // IsTubeChange, which catches the non-nylon "change but no need" case that carries a note.
  row.ErrorRow = (plan.NeedNylon && !row.Note().isEmpty()) || plan.NeedNylon != plan.IsTubeChange();
  return row;
}

// A layer whose twist names no yarn of the card leaves its cell empty; the
// failure is collected so the fill goes on and reports once at the end.
QString TBFPlanRows::Text(const TBFMachinePlan &plan, QString (TBFMachinePlan::*text)() const) {
  try {
    return (plan.*text)();
  } catch (const ETechCardException &e) {
    const QString error = Format(kTextError, {plan.Machine->MachineNum, e.Message()});
    // The same machine and message pair is kept once, however many cells raised it.
    if (!m_errors.contains(error)) m_errors.append(error);
    return {};
  }
}

QString TBFPlanRows::CheckNote(const TBFMachinePlan &plan, const QDate &planDate,
                               bool allowAfterMidnight, bool *isError) {
  *isError = true;
  if (!plan.NeedNylon) {
    if (plan.IsTubeChange()) return kChangeButNoNeed;
    *isError = false;
    return kNoNeed;
  }
  // A start time of zero means the time was never filled.
  if (plan.PlanActionTime == 0) return kNoStartTime;
  // The wall-clock start, as the start column shows it; five hundred rows
  // of local QDateTimes would each look the zone up.
  const QDateTime start = UnixToWallClock(plan.PlanActionTime);
  const qint64 fromMidnight = SecondsFromMidnight(planDate, start);
  // The allowed window runs from 08:00 on the plan date up to, but not including, 08:00 the next
  // day. For example, 07:59 on the plan date gives 28740 < 28800, which is out of range, and 08:00
  // the next day gives 115200 ≥ 115200, also out of range.
  if (fromMidnight < kShiftStart || fromMidnight >= kDay + kShiftStart) return kOutOfRange;
  const qint64 timeOfDay = start.time().msecsSinceStartOfDay() / 1000;
  // Only the clock time is tested here. Inside the window this catches the next day's early hours
  // up to and including 08:00.
  if (!allowAfterMidnight && timeOfDay <= kShiftStart) return kAfterMidnight;
  // Nylon is needed but the plan shows no tube change, which is still counted as an error.
  if (!plan.IsTubeChange()) return kNeedButNoChange;
  *isError = false;
  return {};
}
