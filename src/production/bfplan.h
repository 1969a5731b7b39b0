#pragma once
// TBFPlan: one day's covering plan of the ERP (ct_plan and its
// ct_plan_detail rows), mirrored into the application table
// bf_plan_from_erp at every load (versions of the date: TBFPlanMirror),
// with the date's print status and the changes since the last print.
//
// TBFPlan owns its TBFMachinePlans, which own the machine plans. The
// winding plan manager makes one plan for the date it shows and re-dates it;
// every load replaces the machine plans as a whole.
#include <QDate>
#include <QString>
#include <memory>
#include <vector>

#include "production/bfmachineplan.h"
#include "production/bfplanerrors.h"
#include "production/bfplanfilter.h"
#include "production/planchange.h"
#include "production/tstrings.h"

class TBFPlan;
class TTransaction;

class TBFMachinePlans {
 public:
  explicit TBFMachinePlans(TBFPlan &plan) : m_plan(plan) {}

  TBFPlan &Plan() const { return m_plan; }
  int Count() const { return int(m_items.size()); }
  TBFMachinePlan *At(int index) const { return m_items[size_t(index)].get(); }
  const std::vector<std::unique_ptr<TBFMachinePlan>> &Items() const { return m_items; }

  // The date's current version (0: no rows yet) and its highest print count.
  quint8 PlanNum() const { return m_planNum; }
  quint8 PrintNum() const { return m_printNum; }

  // Reads the plan's detail rows in order of action time (unknown machines
  // are added from the ERP, unknown card ids reported), then mirrors them.
  void Load();
  // Stamps the rows of the current version with the next print count.
  void MarkPrinted();
  // Stamps them with printNum inside the caller's transaction; memory is
  // left alone until SetPrintNum after the commit.
  void MarkPrinted(TTransaction &transaction, int printNum) const;
  void SetPrintNum(int printNum) { m_printNum = quint8(printNum); }

 private:
  void Stamp(TTransaction *transaction, int printNum) const;
  struct DetailRow;
  std::vector<DetailRow> ReadDetailRows() const;
  std::unique_ptr<TBFMachinePlan> MakePlan(const DetailRow &row) const;
  void AssignCard(TOpDetail &detail, qint32 cardId, qint64 dirUp, qint64 dirDown,
                  const QString &machineNum, const QString &which) const;

  TBFPlan &m_plan;
  std::vector<std::unique_ptr<TBFMachinePlan>> m_items;
  quint8 m_planNum = 0;
  quint8 m_printNum = 0;
};

class TBFPlan {
 public:
  // Loads the plan of date (Reload). Errors of the load go to onError (the
  // error box when empty); database errors are thrown.
  explicit TBFPlan(const QDate &date, TPlanErrorSink onError = {});
  ~TBFPlan();
  TBFPlan(const TBFPlan &) = delete;
  TBFPlan &operator=(const TBFPlan &) = delete;

  bool Exists() const { return m_exists; }  // the ERP has a plan for Date
  qint32 Id() const { return m_id; }
  QDate Date() const { return m_date; }
  QString Name() const { return m_name; }
  qint64 UpdatedAt() const { return m_updatedAt; }
  // Made by the first load of an existing plan; for a date without plan
  // it keeps the previous date's plans (look at Exists first).
  TBFMachinePlans *MachinePlans() const { return m_machinePlans.get(); }
  bool Printed() const { return m_printed; }
  bool ChangedAfterPrint() const { return m_changedAfterPrint; }

  void SetDate(const QDate &date);
  // Re-reads the ERP plan of Date and mirrors it.
  void Reload();

  const QString &Filter() const { return m_filter.Text(); }
  void SetFilter(const QString &text) { m_filter.Set(text); }
  bool MachineVisible(const TBFMachine *machine) const { return m_filter.Visible(machine); }

  quint8 PlanNum() const { return m_machinePlans ? m_machinePlans->PlanNum() : 0; }
  quint8 PrintNum() const { return m_machinePlans ? m_machinePlans->PrintNum() : 0; }
  int DayOfMonth() const { return m_date.day(); }
  int PreviousDayOfMonth() const { return m_date.addDays(-1).day(); }

  // Records a print of the current version (nothing when the plan does not
  // exist). Refused with ETechCardException after 255 prints.
  void MarkPrinted();
  // Stamps the current version with printNum inside the caller's
  // transaction (nothing when the plan does not exist); memory is left
  // alone until SetPrinted after the commit.
  void MarkPrinted(TTransaction &transaction, int printNum) const {
    if (m_exists && m_machinePlans) m_machinePlans->MarkPrinted(transaction, printNum);
  }
  // A print recorded by the caller's transaction (MarkPrinted with it),
  // taken into memory after its commit: PrintNum, Printed, ChangedAfterPrint.
  void SetPrinted(int printNum);
  // When the plan changed after its last print: appends one line
  // Format(format, [tube label, tubes before, tubes now]) per kind of
  // prepared tube whose count changed (visible machines only), in UTF-8
  // byte order of the tube labels, and returns the number of lines.
  // Otherwise returns 0 and leaves strings alone.
  int ListChanges(TStrings<> &strings, const QString &format) const;

  void ReportError(const QString &text) const { m_onError(text); }

 private:
  friend class TBFMachinePlans;
  void ReadPrintState();

  TPlanErrorSink m_onError;
  TDeptFilter m_filter;
  bool m_exists = false;
  qint32 m_id = 0;
  QDate m_date;
  QString m_name;
  qint64 m_updatedAt = 0;
  std::unique_ptr<TBFMachinePlans> m_machinePlans;
  bool m_printed = false;
  bool m_changedAfterPrint = false;
};
