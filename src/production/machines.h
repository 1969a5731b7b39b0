#pragma once
// The covering machines (包覆机, "BF" machines): the application table
// `machines` of class "包覆机", completed at start-up with the machines that
// so far only the ERP (ct_machine) knows. The one list is BFMachines().
//
// TBFMachines owns its machines. Load runs on the start-up loader thread
// (its own connections) while StopLoading may come from the GUI thread;
// everything else runs on the GUI thread.
#include <QSet>
#include <QString>
#include <memory>
#include <vector>

#include "cards/stopevent.h"

class TTransaction;

class TBFMachine {
 public:
  QString MachineNum;  // "BF" + the ERP number
  QString Position;    // the workshop, possibly "<site>.<workshop>"
  QString Model;
  qint32 Spindles = 0;  // of the whole machine; each of its two layers has half

  // The workshop without its site: the text after the last ".".
  QString ShortPosition() const;
};

class TBFMachines {
 public:
  // Empties the list, reads the covering machines of `machines`, then adds
  // those only the ERP knows (a type without a spindle count gives a run-log
  // warning per machine). Stops before the next row once StopLoading
  // has been called.
  void Load();
  // Reads the list again after a failed Load, keeping every machine already
  // in it (plans point at them) and appending those it lacks.
  void LoadAgain();
  void StopLoading() { m_stop.Signal(); }

  // The first machine whose number equals machineNum exactly, or null.
  TBFMachine *FindByNum(const QString &machineNum) const;
  // Inserts a machine known only to the ERP into `machines` and appends it.
  // When another terminal has inserted it meanwhile, its stored row is
  // appended instead and nothing is inserted. A type whose characters 3 to 5
  // are no whole number (the ERP column's default is empty) still adds the
  // machine, with 0 spindles and a run-log warning, so that one badly typed
  // machine blocks neither the start nor a plan day (a plan that uses it
  // says so at every load).
  TBFMachine *AddFromErp(const QString &machineNum, const QString &erpType);

  int Count() const { return int(m_machines.size()); }
  TBFMachine *At(int index) const { return m_machines[size_t(index)].get(); }

  // The workshop of a machine number (its third character), empty when it
  // has none.
  static QString WorkshopOf(const QString &machineNum);

 private:
  // The rows of both tables, but the machines numbered in kept.
  void Read(const QSet<QString> &kept);
  static bool FindStored(TTransaction &transaction, TBFMachine &machine);
  static bool InsertFromErp(TTransaction &transaction, TBFMachine &machine, const QString &erpType);

  std::vector<std::unique_ptr<TBFMachine>> m_machines;
  TStopEvent m_stop;
};

TBFMachines &BFMachines();
