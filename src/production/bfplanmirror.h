#pragma once
// TBFPlanMirror: one mirroring pass of a day's machine plans into the
// application table bf_plan_from_erp (the date's versions 1, 2, 3 …).
//
// The pass is a serialised unit (data/serialisedunit.h) on the date's row of
// bf_plan_mirror_lock, so two terminals reloading the same date take turns
// instead of both writing the same new version; it reads the current
// version and print count, asks fnUpdateBFPlan about every machine, and
// when anything changed makes the next version: plan_num of the date is
// raised and the unchanged machines' rows are carried into it. Any failure
// rolls the whole pass back and leaves PlanNum as it was; a pass that meets
// a deadlock or a lock-wait time-out is run again from the start, a few
// times, before the error is passed on.
#include <QDate>
#include <QStringList>
#include <memory>
#include <vector>

#include "production/bfmachineplan.h"

class TTransaction;

class TBFPlanMirror {
 public:
  explicit TBFPlanMirror(const QDate &planDate) : m_planDate(planDate) {}

  // Mirrors plans (in their list order) and sets each plan's Changed.
  // A new version beyond 255 is refused with ETechCardException.
  void Run(const std::vector<std::unique_ptr<TBFMachinePlan>> &plans);

  // The date's version and highest print count after the last Run.
  quint8 PlanNum() const { return m_planNum; }
  quint8 PrintNum() const { return m_printNum; }

 private:
  // One fnUpdateBFPlan call per machine: the plan that speaks for it is its
  // first plan that needs nylon, else its first plan.
  struct MachineCall {
    TBFMachinePlan *plan = nullptr;
    std::vector<TBFMachinePlan *> all;  // every plan of the machine
  };
  static std::vector<MachineCall> MachineCalls(
      const std::vector<std::unique_ptr<TBFMachinePlan>> &plans);

  struct Counters {
    int planNum = 0;
    int printNum = 0;
  };
  Counters Pass(TTransaction &transaction, const std::vector<MachineCall> &calls);
  Counters ReadVersion(TTransaction &transaction);
  bool CallUpdates(TTransaction &transaction, const std::vector<MachineCall> &calls,
                   int newPlanNum);
  bool CurrentRowsOutside(TTransaction &transaction, const QStringList &nylonMachines, int planNum);
  void MakeVersion(TTransaction &transaction, const QStringList &carried, int planNum,
                   int newPlanNum);

  QDate m_planDate;
  quint8 m_planNum = 0;
  quint8 m_printNum = 0;
};
