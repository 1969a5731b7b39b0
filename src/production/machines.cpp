#include "production/machines.h"

#include "data/dm.h"
#include "core/format.h"
#include "production/productiondata.h"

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
const QString kMachineAttr = QStringLiteral("{\"spindle_count\":\"%s\"}");
const QString kAddedNote = QStringLiteral("从ERP系统自动添加");
const QString kModelWeifeng = QStringLiteral("伟峰");
const QString kModelManigatto = QStringLiteral("曼尼加图");
const QString kBadSpindles = QStringLiteral("机器%s的型号%s中锭数无效：%s");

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
  {
    auto query = fmDM().NewAppQuery();
    query->SetSQL(kSelectMachines);
    query->SetText("machine_class", kCoveringClass);
    query->Open();
    for (; !query->Eof() && !m_stop.IsSignalled(); query->Next()) {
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

// The spindle count is written to machine_spindles as well as into
// machine_attr, because the load reads that column. It is checked before
// the insert, so a type without a count leaves no half-made row behind.
TBFMachine *TBFMachines::AddFromErp(const QString &machineNum, const QString &erpType) {
  auto machine = std::make_unique<TBFMachine>();
  machine->MachineNum = machineNum;
  machine->Position = WorkshopOf(machineNum);
  machine->Model = erpType.startsWith(QLatin1String("WF")) ? kModelWeifeng : kModelManigatto;
  const QString spindles = erpType.mid(2, 3);
  bool ok = false;
  machine->Spindles = spindles.toInt(&ok);
  if (!ok) throw EDataError(Format(kBadSpindles, {machineNum, erpType, spindles}));

  auto query = fmDM().NewAppQuery();
  query->SetSQL(kInsertMachine);
  query->SetText("machine_num", machineNum);
  query->SetText("machine_class", kCoveringClass);
  query->SetText("machine_position", machine->Position);
  query->SetText("machine_model", machine->Model);
  query->SetInt("machine_spindles", machine->Spindles);
  query->SetText("machine_attr", Format(kMachineAttr, {spindles}));
  query->SetText("note", kAddedNote);
  query->ExecSQL();

  m_machines.push_back(std::move(machine));
  return m_machines.back().get();
}

TBFMachines &BFMachines() {
  static std::unique_ptr<TBFMachines> instance;
  return ProductionInstance(instance, [] { return std::make_unique<TBFMachines>(); });
}
