#include "production/machines.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <algorithm>

#include "core/format.h"
#include "core/runlog.h"
#include "data/dm.h"
#include "data/productiondata.h"
#include "data/serialisedunit.h"

namespace {

const QString kCoveringClass = QStringLiteral("包覆机");
const QString kSelectMachines = QStringLiteral(
    "select machine_num, machine_position, machine_model, machine_spindles from machines where "
    "machine_class=:machine_class order by disp_ord, machine_num");
const QString kSelectErpMachines =
    QStringLiteral("select concat('BF', number) as machine_num, type from ct_machine");
const QString kInsertMachine = QStringLiteral(
    "insert into machines(machine_num, machine_class, machine_position, machine_model, "
    "machine_spindles, machine_attr, note) values(:machine_num, :machine_class, "
    ":machine_position, :machine_model, :machine_spindles, :machine_attr, :note)");
// A locking read: it must see a machine another terminal committed while
// this one waited for the lock. The first row in list order wins, as in Load.
const QString kFindMachine = QStringLiteral(
    "select machine_position, machine_model, machine_spindles from machines where "
    "machine_num=:machine_num and machine_class=:machine_class order by disp_ord, machine_id "
    "limit 1 for update");
const QString kAddName = QStringLiteral("机台%s的添加");
const QString kAddedNote = QStringLiteral("从ERP系统自动添加");
const QString kModelWeifeng = QStringLiteral("伟峰");
const QString kModelManigatto = QStringLiteral("曼尼加图");
const QString kNoSpindles = QStringLiteral("机台%s的型号“%s”中没有锭数，已按0锭添加");

// Workshops by the first digit of the ERP machine number.
const QString kWorkshops[] = {QStringLiteral("一车间"),     QStringLiteral("二车间"),
                              QStringLiteral("三车间"),     QStringLiteral("四车间"),
                              QStringLiteral("五车间"),     QStringLiteral("六车间"),
                              QStringLiteral("芦山.七车间")};

}  // namespace

QString TBFMachine::ShortPosition() const {
  return Position.mid(Position.lastIndexOf(QLatin1Char('.')) + 1);
}

QString TBFMachines::WorkshopOf(const QString &machineNum) {
  if (machineNum.size() < 3) return {};
  const int digit = machineNum.at(2).unicode() - '1';
  return digit >= 0 && digit < int(std::size(kWorkshops)) ? kWorkshops[digit] : QString();
}

void TBFMachines::Load() {
  m_machines.clear();
  Read({});
}

// Plans point at the machines of the list (those a plan added from the ERP
// too), so a load after a failed one keeps them as they are.
void TBFMachines::LoadAgain() {
  QSet<QString> kept;
  for (const auto &machine : m_machines) kept.insert(machine->MachineNum);
  Read(kept);
}

void TBFMachines::Read(const QSet<QString> &kept) {
  {
    auto query = fmDM().NewAppQuery();
    query->SetSQL(kSelectMachines);
    query->SetText("machine_class", kCoveringClass);
    query->Open();
    for (; !query->Eof() && !m_stop.IsSignalled(); query->Next()) {
      if (kept.contains(query->AsString(0))) continue;
      auto machine = std::make_unique<TBFMachine>();
      machine->MachineNum = query->AsString(0);
      machine->Position = query->AsString(1);
      machine->Model = query->AsString(2);
      machine->Spindles = qint32(query->AsInt(3));
      m_machines.push_back(std::move(machine));
    }
    query->Close();
  }
  if (m_stop.IsSignalled()) return;
  // Buffered: the inserts of AddFromErp run while this result is open.
  auto erp = fmDM().NewErpQuery();
  erp->SetSQL(kSelectErpMachines);
  erp->Open();
  for (; !erp->Eof() && !m_stop.IsSignalled(); erp->Next()) {
    const QString number = erp->AsString(0);
    if (!FindByNum(number)) AddFromErp(number, erp->AsString(1));
  }
  erp->Close();
}

TBFMachine *TBFMachines::FindByNum(const QString &machineNum) const {
  for (const auto &machine : m_machines)
    if (machine->MachineNum == machineNum) return machine.get();
  return nullptr;
}

namespace {

// The spindle count of an ERP type: characters 3 to 5 when they are a whole
// number, else 0 (the rule the table's insert trigger applies).
qint32 SpindlesOfType(const QString &spindles, bool *ok) {
  *ok = !spindles.isEmpty() && std::all_of(spindles.cbegin(), spindles.cend(), [](QChar c) {
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
  });
  return *ok ? spindles.toInt() : 0;
}

}  // namespace

TBFMachine *TBFMachines::AddFromErp(const QString &machineNum, const QString &erpType) {
  auto machine = std::make_unique<TBFMachine>();
  machine->MachineNum = machineNum;
  bool added = false;
  bool counted = false;
  // Terminals that start together all miss the same machines: the look and
  // the insert run as one unit serialised on the lock row of `machines`, so
  // only the first terminal inserts and the others take its row.
  FindOrCreateUnit(QStringLiteral("machines"), Format(kAddName, {machineNum}))
      .Run([&](TTransaction &transaction) {
        added = !FindStored(transaction, *machine);
        if (added) counted = InsertFromErp(transaction, *machine, erpType);
      });
  if (added && !counted) LogWarning(Format(kNoSpindles, {machineNum, erpType}));
  m_machines.push_back(std::move(machine));
  return m_machines.back().get();
}

bool TBFMachines::FindStored(TTransaction &transaction, TBFMachine &machine) {
  auto query = fmDM().NewAppQuery(&transaction);
  query->SetSQL(kFindMachine);
  query->SetText("machine_num", machine.MachineNum);
  query->SetText("machine_class", kCoveringClass);
  query->Open();
  const bool found = !query->Eof();
  if (found) {
    machine.Position = query->AsString(0);
    machine.Model = query->AsString(1);
    machine.Spindles = qint32(query->AsInt(2));
  }
  query->Close();
  return found;
}

// The spindle count is written to machine_spindles as well as into
// machine_attr, because the load reads that column. Returns whether the
// type gave a spindle count.
bool TBFMachines::InsertFromErp(TTransaction &transaction, TBFMachine &machine,
                                const QString &erpType) {
  machine.Position = WorkshopOf(machine.MachineNum);
  machine.Model = erpType.startsWith(QLatin1String("WF")) ? kModelWeifeng : kModelManigatto;
  const QString spindles = erpType.mid(2, 3);
  bool ok = false;
  machine.Spindles = SpindlesOfType(spindles, &ok);

  auto query = fmDM().NewAppQuery(&transaction);
  query->SetSQL(kInsertMachine);
  query->SetText("machine_num", machine.MachineNum);
  query->SetText("machine_class", kCoveringClass);
  query->SetText("machine_position", machine.Position);
  query->SetText("machine_model", machine.Model);
  query->SetInt("machine_spindles", machine.Spindles);
  // Built as JSON rather than pasted, so any type text stays a valid value.
  query->SetText(
      "machine_attr",
      QString::fromUtf8(QJsonDocument(QJsonObject{{QStringLiteral("spindle_count"), spindles}})
                            .toJson(QJsonDocument::Compact)));
  query->SetText("note", kAddedNote);
  query->ExecSQL();
  return ok;
}

TBFMachines &BFMachines() {
  static std::unique_ptr<TBFMachines> instance;
  return ProductionInstance(instance, [] { return std::make_unique<TBFMachines>(); });
}
