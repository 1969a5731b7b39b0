#pragma once
// TLTPlan: the winding plan (络筒计划) of one day, computed from the current
// version of the covering-plan mirror (bf_plan_from_erp): every machine that
// needs nylon is assigned to one item per kind of prepared tube and
// four-hour window, with the layers of it that run that tube. The plan also
// carries the day's attendance records of the winding workshop and brings
// back the notes of earlier prints of the day.
//
// TLTPlan owns its items and its attendance records; items borrow their
// machines from BFMachines() and hold no cards (only the texts taken from
// them). A new date is read completely before the plan changes, so a failed
// SetDate leaves the previous date's items and records in place. An owner
// that shows a day replaces its covering plan and winding plan together
// (TPlanDay, planday.h).
#include <QDate>
#include <QDateTime>
#include <QString>
#include <memory>
#include <vector>

#include "production/attendance.h"
#include "production/bfplanerrors.h"
#include "production/bfplanfilter.h"

class TBFMachine;
class TCoveredYarn;
class TLTPlan;
class TTechCard;
class TTransaction;

// One machine line of an item: "BF101=2" means both layers run the item's
// tube kind, "BF101=1" one layer.
struct TLTPlanMachine {
  QString MachineNum;
  int Layers = 1;  // 1 or 2
  TBFMachine *Machine = nullptr;

  QString Text() const;  // "<machine number>=<layers>"
};

class TLTPlanItem {
 public:
  TLTPlan *Plan = nullptr;
  quint8 PlanNum = 0;
  // Start of the window: 00:00, 04:00, … or 20:00 of a day; the item's tubes
  // are due in the four hours before it.
  QDateTime WindowStart;
  QString TwistSpec;  // the nylon: batch and twist
  QString TubeSpec;
  QString Flag;
  std::vector<TLTPlanMachine> Machines;  // in byte order of the machine numbers
  QString Note;                          // of the latest print that had this tube kind

  QString TubeLabel() const;
  // The due window: date, CR LF, "hh:mm ~ hh:mm" (or "~ 24:00" for 20:00).
  QString WindowText() const;
  // Colour index of the window: 0 … 5 by WindowStart's four-hour block, -1
  // for the block starting at 20:00.
  int PeriodIndex() const;
  // The attendance-shift tag of "早班" when the window starts after noon of
  // the plan day, else that of "中班".
  qint32 ShiftTag() const;
  // Tubes for the visible machines: all spindles for both layers, half for one.
  int TubeCount() const;
  // The visible machines grouped by workshop: "<workshop>: BF1,BF2" lines.
  QString MachinesText() const;
  bool HasVisibleMachine() const;

  // Inserts the line before the first one with a greater machine number.
  void AddMachine(const QString &machineNum, TBFMachine *machine, int layers);
};

class TLTPlanItems {
 public:
  // The items of plan's date date (empty until Load).
  TLTPlanItems(TLTPlan &plan, const QDate &date) : m_plan(plan), m_date(date) {}

  TLTPlan &Plan() const { return m_plan; }
  QDate Date() const { return m_date; }
  int Count() const { return int(m_items.size()); }
  TLTPlanItem *At(int index) const { return m_items[size_t(index)].get(); }
  const std::vector<std::unique_ptr<TLTPlanItem>> &Items() const { return m_items; }
  quint8 PlanNum() const { return m_planNum; }
  // Errors of the last load, each after CR LF.
  const QString &Errors() const { return m_errors; }

  // Reads the current version of the date and the notes of its prints;
  // reports the errors met in one text at the end.
  void Load();

 private:
  void AddRow(const QString &machineNum, TBFMachine *machine, const QString &cyNo,
              const QString &dirUpper, const QString &dirLower, const QDateTime &planStart);
  TCoveredYarn *YarnOrError(const TTechCard &card, const QString &twist, const QString &machineNum);
  void AddMachine(const QString &machineNum, TBFMachine *machine, int layers,
                  const TCoveredYarn &yarn, const QDateTime &planStart);
  void ApplyPrintedNotes();
  void AddError(const QString &text);

  TLTPlan &m_plan;
  QDate m_date;
  std::vector<std::unique_ptr<TLTPlanItem>> m_items;
  quint8 m_planNum = 0;
  QString m_errors;
};

class TLTPlan {
 public:
  // Loads the items of date and the attendance records of (date, workshop).
  // Load errors go to onError (the error box when empty).
  TLTPlan(const QDate &date, const QString &workshop, TPlanErrorSink onError = {});
  ~TLTPlan();
  TLTPlan(const TLTPlan &) = delete;
  TLTPlan &operator=(const TLTPlan &) = delete;

  QDate Date() const { return m_date; }
  TLTPlanItems &Items() const { return *m_items; }
  TAttendances &Attendances() const { return *m_attendances; }

  // Loads the items of date and reads its attendance records afresh; on
  // failure the plan keeps what it held.
  void SetDate(const QDate &date, const QString &workshop);

  const QString &Filter() const { return m_filter.Text(); }
  void SetFilter(const QString &text) { m_filter.Set(text); }
  bool MachineVisible(const TBFMachine *machine) const { return m_filter.Visible(machine); }

  bool HasItems() const { return m_items && m_items->Count() > 0; }
  quint8 PlanNum() const { return HasItems() ? m_items->PlanNum() : 0; }
  // Distinct visible machines that appear in some item.
  int MachineCount() const;
  // Distinct tube labels of the items with a visible machine.
  int TubeKindCount() const;
  // TubeCount summed over all items.
  int TotalTubes() const;

  // Sets the planned head count of (Date, workshop, shift, work group),
  // creating the record when missing; stored by SaveAttendances.
  void SetPlannedPeople(const QString &workshop, const QString &shiftName, const QString &workGroup,
                        int count);
  void SaveAttendances(TTransaction &transaction);
  // Takes records stored by the caller's committed transaction in place of
  // the plan's own (a print records its head counts on a fresh copy, so a
  // failed print leaves the plan's records untouched).
  void ReplaceAttendances(std::unique_ptr<TAttendances> attendances) {
    m_attendances = std::move(attendances);
  }
  // After the caller committed the transaction of SaveAttendances: new
  // records take their ids (see TAttendances::Committed).
  void AttendancesCommitted() { m_attendances->Committed(); }

  void ReportError(const QString &text) const { m_onError(text); }

 private:
  void Load(const QDate &date, const QString &workshop);

  TPlanErrorSink m_onError;
  QDate m_date;
  TDeptFilter m_filter;
  std::unique_ptr<TLTPlanItems> m_items;
  std::unique_ptr<TAttendances> m_attendances;
};
