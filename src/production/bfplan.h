#pragma once
// TBFPlan: one day's covering plan of the ERP (ct_plan and its
// ct_plan_detail rows), mirrored into the application table
// bf_plan_from_erp at every load (versions of the date: TBFPlanMirror),
// with the date's print status and the changes since the last print.
//
// TBFPlan owns its TBFMachinePlans, which own the machine plans; every load
// replaces the machine plans as a whole. A load reads the new date's plan
// completely before the plan changes: when it throws, the plan still holds
// the previous date with its machine plans, version and print count, so a
// print afterwards stamps the version that is shown. A date without a plan
// has no machine plans, version 0 and is not printed.
//
// To show a day, an owner makes a new TBFPlan and TLTPlan for the date and
// replaces its pair only when both loaded (TPlanDay, planday.h).
//
// Cards: machine plans find their cards again by id after
// TechCards().LoadAll (TOpDetail::Card). CardsStale tells an owner that the
// card list was reloaded since the plan took its cards; RefindCards finds
// them all at once and reports those the ERP no longer has, as a load does.
#include <QDate>
#include <QSet>
#include <QString>
#include <memory>
#include <vector>

#include "cards/tstrings.h"
#include "production/bfmachineplan.h"
#include "production/bfplanerrors.h"
#include "production/bfplanfilter.h"
#include "production/planchange.h"

class TBFPlan;
class TTransaction;

class TBFMachinePlans {
 public:
  // The machine plans of plan's ERP plan planId on date (empty until Load).
  TBFMachinePlans(TBFPlan &plan, const QDate &date, qint32 planId)
      : m_plan(plan), m_date(date), m_planId(planId) {}

  TBFPlan &Plan() const { return m_plan; }
  QDate Date() const { return m_date; }
  int Count() const { return int(m_items.size()); }
  TBFMachinePlan *At(int index) const { return m_items[size_t(index)].get(); }
  const std::vector<std::unique_ptr<TBFMachinePlan>> &Items() const { return m_items; }

  // The date's current version (0: no rows yet) and its highest print count.
  quint8 PlanNum() const { return m_planNum; }
  quint8 PrintNum() const { return m_printNum; }

  // Reads the plan's detail rows in order of action time (unknown machines
  // are added from the ERP; unknown card ids, rows whose machine the ERP
  // lacks, machines without spindles and further nylon-needing actions of
  // one machine are reported), then mirrors them.
  void Load();
  // Stamps the rows of the date's version PlanNum with the next print count.
  void MarkPrinted();
  // Stamps them with printNum inside the caller's transaction; memory is
  // left alone until SetPrintNum after the commit.
  void MarkPrinted(TTransaction &transaction, int printNum) const;
  void SetPrintNum(int printNum) { m_printNum = quint8(printNum); }

  // Some card was taken before the card list's last reload.
  bool CardsStale() const;
  // Finds every card again; reports those the ERP no longer has.
  void RefindCards();

 private:
  void Stamp(TTransaction *transaction, int printNum) const;
  struct DetailRow;
  std::vector<DetailRow> ReadDetailRows() const;
  std::unique_ptr<TBFMachinePlan> MakePlan(const DetailRow &row) const;
  void AssignCard(TOpDetail &detail, qint32 cardId, qint64 dirUp, qint64 dirDown,
                  const QString &machineNum, const QString &which) const;
  void ReportNoSpindles(const TBFMachine &machine, const QString &erpType,
                        QSet<const TBFMachine *> &reported) const;
  void ReportRepeatedNylonActions() const;

  TBFPlan &m_plan;
  QDate m_date;
  qint32 m_planId = 0;
  std::vector<std::unique_ptr<TBFMachinePlan>> m_items;
  quint8 m_planNum = 0;
  quint8 m_printNum = 0;
};

class TBFPlan {
 public:
  // Loads the plan of date. Errors of the load go to onError (the error box
  // when empty); database errors are thrown.
  explicit TBFPlan(const QDate &date, TPlanErrorSink onError = {});
  ~TBFPlan();
  TBFPlan(const TBFPlan &) = delete;
  TBFPlan &operator=(const TBFPlan &) = delete;

  bool Exists() const { return m_exists; }  // the ERP has a plan for Date
  qint32 Id() const { return m_id; }
  QDate Date() const { return m_date; }
  QString Name() const { return m_name; }
  qint64 UpdatedAt() const { return m_updatedAt; }
  // Never null; empty for a date without plan.
  TBFMachinePlans *MachinePlans() const { return m_machinePlans.get(); }
  bool Printed() const { return m_printed; }
  bool ChangedAfterPrint() const { return m_changedAfterPrint; }

  // Loads the plan of date; on failure the plan keeps what it held.
  void SetDate(const QDate &date);
  // Re-reads the ERP plan of Date and mirrors it, as SetDate(Date()).
  void Reload();

  // The card list was reloaded since the plan took its cards.
  bool CardsStale() const { return m_machinePlans->CardsStale(); }
  // Finds every stale card of the machine plans again (by id), reporting
  // the ones the ERP no longer has through the error sink.
  void RefindCards() { m_machinePlans->RefindCards(); }

  const QString &Filter() const { return m_filter.Text(); }
  void SetFilter(const QString &text) { m_filter.Set(text); }
  bool MachineVisible(const TBFMachine *machine) const { return m_filter.Visible(machine); }

  quint8 PlanNum() const { return m_machinePlans->PlanNum(); }
  quint8 PrintNum() const { return m_machinePlans->PrintNum(); }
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
  void Load(const QDate &date);
  static bool ChangedAfterPrintOf(const QDate &date);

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
