/*
 * Loads a day's covering plan from the ERP and turns its detail rows into machine plans. Problems
 * found along the way go to the plan's error sink instead of stopping the load. TBFPlan::Load
 * reads the ct_plan row, builds a fresh TBFMachinePlans, lets it read and mirror the details, and
 * only then swaps everything into the plan. TBFMachinePlans::Load reads every detail row before
 * any look-up, builds one TBFMachinePlan per known machine, and hands the list to TBFPlanMirror,
 * which yields the version and the print count. Printing stamps the mirror rows of that version;
 * ListChanges sums a stored procedure's change list into per-tube totals.
 */
#include "production/bfplan.h"

#include <QHash>
#include <QSet>
#include <algorithm>

#include "cards/techcard.h"
#include "cards/techcardexception.h"
#include "cards/techcards.h"
#include "core/format.h"
#include "core/runlog.h"
#include "data/dm.h"
#include "production/bfplanmirror.h"
#include "production/machines.h"

namespace {

const QString kSelectPlan = QStringLiteral("select * from ct_plan where date_time=:plan_date");
// The left join keeps a detail whose machine_id has no ct_machine row, with machine_num NULL. The
// ordering by action time is what makes the first nylon action of a machine its earliest.
const QString kSelectDetails = QStringLiteral(
    "select d.*, concat('BF', m.number) as machine_num, m.up_nian as curr_dir_up, m.down_nian as "
    "curr_dir_down, m.type from ct_plan_detail d left join ct_machine m on m.id = d.machine_id "
    "where plan_id=:plan_id and (machine_id is not null) order by plan_action_time");
const QString kSelectChangedAfterPrint =
    QStringLiteral("select fnPlanChangedAfterLastPrint(:plan_date)");
// Stamps every mirror row of the date whose version range machine_plan_num_start …
// machine_plan_num contains plan_num.
const QString kMarkPrinted = QStringLiteral(
    "update bf_plan_from_erp set has_printed=:new_print_num where plan_date=:plan_date and "
    "(:plan_num between machine_plan_num_start and machine_plan_num)");
const QString kCallChangeList = QStringLiteral("call spGetBFPlanChangeList(:plan_date)");

// Each message's placeholders are filled in the order of the list passed to Format where the
// message is used.
const QString kCardMissing = QStringLiteral("机台%s%s指定的工艺单标识号%d对应的工艺单没找到！");
const QString kCurrentWord = QStringLiteral("状态");
const QString kPlannedWord = QStringLiteral("计划");
const QString kMachineMissing =
    QStringLiteral("包覆计划明细%d的机台（标识号%d）在ERP中不存在，已忽略");
const QString kRepeatedNylon =
    QStringLiteral("机台%s的包覆计划明细%d（%s）也需要备管，络筒计划只按该机台的明细%d（%s）备管");
const QString kNoSpindles = QStringLiteral("机台%s没有锭数（型号“%s”），它的备管数量按0计算");
const QString kPrintLimit = QStringLiteral("%s的络筒生产计划已打印%d次，不能再记录打印");

// Turns an ERP twist code into the same text the card yarns' twists are compared with.
QString TwistName(qint64 code) {
  const std::string_view text = TTechCard::TwistText(code);
  return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

// The yarn of a layer's twist, or null when the card has none with it (the
// change list counts only the layers it can name).
TCoveredYarn *YarnOfLayer(const TTechCard &card, const QString &twist) {
  if (!card.HasTwist(twist)) return nullptr;
  try {
    return card.YarnByTwist(twist);
  } catch (const ETechCardException &) {
    return nullptr;  // a layered card's empty twist text is no yarn
  }
}

}  // namespace

// ---------------------------------------------------------------- TBFPlan

TBFPlan::TBFPlan(const QDate &date, TPlanErrorSink onError)
    : m_onError(PlanErrorSinkOrBox(std::move(onError))) {
  // m_onError is set before Load, so reports made during the first load already reach the sink.
  Load(date);
}

TBFPlan::~TBFPlan() = default;

void TBFPlan::SetDate(const QDate &date) { Load(date); }

void TBFPlan::Reload() { Load(m_date); }

// Everything of the date is read into new objects first; the plan takes
// them over only after the last read succeeded.
void TBFPlan::Load(const QDate &date) {
  auto query = fmDM().NewErpQuery();
  query->SetSQL(kSelectPlan);
  query->SetDate("plan_date", date);
  query->Open();
  // A date without a ct_plan row is no error: exists is false, id 0, and an empty TBFMachinePlans
  // is still made, so MachinePlans() is never null.
  const bool exists = !query->Eof();
  const qint32 id = exists ? qint32(query->AsInt("id")) : 0;
  const QString name = exists ? query->AsString("name") : QString();
  const qint64 updatedAt = exists ? query->AsInt("updated_at") : 0;
  query->Close();

  auto machinePlans = std::make_unique<TBFMachinePlans>(*this, date, id);
  bool changedAfterPrint = false;
  if (exists) {
    machinePlans->Load();
    // The mirroring pass has just read the date's highest print count.
    changedAfterPrint = machinePlans->PrintNum() > 0 && ChangedAfterPrintOf(date);
  }

  m_date = date;
  m_exists = exists;
  m_id = id;
  m_name = name;
  m_updatedAt = updatedAt;
  m_machinePlans = std::move(machinePlans);
  // Follows the mirror's print count; an unloaded TBFMachinePlans reports 0, so a date without
  // plan reads as not printed.
  m_printed = m_machinePlans->PrintNum() > 0;
  m_changedAfterPrint = changedAfterPrint;
}

bool TBFPlan::ChangedAfterPrintOf(const QDate &date) {
  auto query = fmDM().NewAppQuery();
  query->SetSQL(kSelectChangedAfterPrint);
  query->SetDate("plan_date", date);
  query->Open();
  // Any nonzero answer of the function counts as changed.
  const bool changed = query->AsInt(0) != 0;
  query->Close();
  return changed;
}

void TBFPlan::MarkPrinted() {
  if (!m_exists) return;
  // Throws before touching memory when the print limit is reached or the update fails, so the
  // flags below change only after a successful stamp.
  m_machinePlans->MarkPrinted();
  m_printed = true;
  m_changedAfterPrint = false;
}

void TBFPlan::SetPrinted(int printNum) {
  if (!m_machinePlans) return;
  // Takes the count the caller's committed transaction wrote; the plan then counts as printed and
  // unchanged since.
  m_machinePlans->SetPrintNum(printNum);
  m_printed = true;
  m_changedAfterPrint = false;
}

int TBFPlan::ListChanges(TStrings<> &strings, const QString &format) const {
  if (!m_changedAfterPrint) return 0;

  // Sorted by the UTF-8 bytes of the tube label (the key beside each entry).
  std::vector<std::pair<QByteArray, TPlanChange>> changes;
  changes.reserve(10);
  // A binary search finds or inserts the label's entry, keeping changes sorted by key. The
  // returned reference is only valid until the next insert, so each caller uses it before calling
  // entryOf again.
  auto entryOf = [&changes](const TCoveredYarn &yarn) -> TPlanChange & {
    const QString label = yarn.TubeLabel();
    const QByteArray key = label.toUtf8();
    auto at =
        std::lower_bound(changes.begin(), changes.end(), key,
                         [](const auto &entry, const QByteArray &k) { return entry.first < k; });
    if (at == changes.end() || at->first != key)
      at = changes.insert(
          at, {key, TPlanChange{yarn.TwistSpec(), yarn.TubeSpec(), yarn.Flag(), label}});
    return at->second;
  };

  auto query = fmDM().NewAppQuery();
  query->SetSQL(kCallChangeList);
  query->SetDate("plan_date", m_date);
  query->Open();
  // Columns are resolved once; a missing column throws before any row is read.
  const int cyNo = query->FieldIndexOrThrow("cy_no");
  const int machineNum = query->FieldIndexOrThrow("machine_num");
  const int flag = query->FieldIndexOrThrow("change_flag");
  const int dirUpper = query->FieldIndexOrThrow("dir_upper");
  const int dirLower = query->FieldIndexOrThrow("dir_lower");
  for (; !query->Eof(); query->Next()) {
    const QString changeFlag = query->AsString(flag);
    // Rows with any other change flag are ignored.
    if (changeFlag != QLatin1String("=") && changeFlag != QLatin1String("+") &&
        changeFlag != QLatin1String("-"))
      continue;
    TTechCard *card = TechCards().FindByBatchNum(query->AsString(cyNo));
    const TBFMachine *machine = BFMachines().FindByNum(query->AsString(machineNum));
    // Rows whose batch number or machine number is unknown here, or whose machine the department
    // filter hides, are skipped without report.
    if (!card || !machine || !MachineVisible(machine)) continue;
    // Each named layer counts half the machine's spindles: a 96-spindle machine adds 48 tubes per
    // layer, or 96 to one entry when both layers name the same yarn.
    const qint32 layerTubes = machine->Spindles / 2;
    for (const int dir : {dirUpper, dirLower}) {
      const TCoveredYarn *yarn = YarnOfLayer(*card, query->AsString(dir));
      if (!yarn) continue;
      TPlanChange &entry = entryOf(*yarn);
      // "=" counts tubes before and now, "+" only now, "-" only before. Example: "=" 48 and "-" 48
      // on one label give Before 96 and Change -48, printed as 96 then 48.
      if (changeFlag == QLatin1String("=")) {
        entry.Before += layerTubes;
      } else if (changeFlag == QLatin1String("+")) {
        entry.Change += layerTubes;
      } else {
        entry.Before += layerTubes;
        entry.Change -= layerTubes;
      }
    }
  }
  query->Close();

  int lines = 0;
  for (const auto &[key, entry] : changes) {
    // Entries whose change nets to zero are left out, for example "-" 48 and "+" 48 on the same
    // label.
    if (entry.Change == 0) continue;
    strings.Add(Format(format, {entry.TubeLabel, entry.Before, entry.Before + entry.Change}));
    ++lines;
  }
  return lines;
}

// -------------------------------------------------------- TBFMachinePlans

struct TBFMachinePlans::DetailRow {
  qint32 id = 0;
  qint32 machineId = 0;
  bool machineKnown = false;  // ct_machine has the machine
  QString machineNum;
  QString machineType;
  qint32 currentCard = 0;
  // Twist codes as the ERP stores them; TwistName turns them into text.
  qint64 currentDirUp = 0;
  qint64 currentDirDown = 0;
  qint32 plannedCard = 0;
  qint64 plannedDirUp = 0;
  qint64 plannedDirDown = 0;
  qint32 status = 0;
  // Only the value 2 means nylon is needed (see MakePlan).
  qint64 needStock = 0;
  qint64 actionTime = 0;
  qint64 updatedAt = 0;
};

void TBFMachinePlans::Load() {
  m_items.clear();
  // The rows are read first and the ERP query closed, so the card and
  // machine look-ups below (which may read the ERP or write `machines`) run
  // while no result is open.
  QSet<const TBFMachine *> withoutSpindles;
  for (const DetailRow &row : ReadDetailRows()) {
    if (!row.machineKnown) {
      // A row whose machine ct_machine lacks is reported and dropped, so it never reaches the
      // mirror.
      m_plan.ReportError(Format(kMachineMissing, {row.id, row.machineId}));
      continue;
    }
    m_items.push_back(MakePlan(row));
    ReportNoSpindles(*m_items.back()->Machine, row.machineType, withoutSpindles);
  }
  // Runs after every row is built, in action-time order, so the first action kept for each machine
  // is its earliest.
  ReportRepeatedNylonActions();
  TBFPlanMirror mirror(m_date);
  mirror.Run(m_items);
  // The version and print count come only from the mirror pass, after the rows were written.
  m_planNum = mirror.PlanNum();
  m_printNum = mirror.PrintNum();
}

std::vector<TBFMachinePlans::DetailRow> TBFMachinePlans::ReadDetailRows() const {
  std::vector<DetailRow> rows;
  auto query = fmDM().NewErpQuery();
  query->SetSQL(kSelectDetails);
  query->SetInt("plan_id", m_planId);
  query->Open();
  const int id = query->FieldIndexOrThrow("id");
  const int machineId = query->FieldIndexOrThrow("machine_id");
  const int machineNum = query->FieldIndexOrThrow("machine_num");
  const int type = query->FieldIndexOrThrow("type");
  const int currentCard = query->FieldIndexOrThrow("cur_technology_id");
  const int currentUp = query->FieldIndexOrThrow("curr_dir_up");
  const int currentDown = query->FieldIndexOrThrow("curr_dir_down");
  const int plannedCard = query->FieldIndexOrThrow("plan_action_technology_id");
  const int plannedUp = query->FieldIndexOrThrow("up_nian");
  const int plannedDown = query->FieldIndexOrThrow("down_nian");
  const int status = query->FieldIndexOrThrow("plan_action_status");
  const int needStock = query->FieldIndexOrThrow("is_need_stock");
  const int actionTime = query->FieldIndexOrThrow("plan_action_time");
  const int updatedAt = query->FieldIndexOrThrow("updated_at");
  for (; !query->Eof(); query->Next()) {
    DetailRow row;
    row.id = qint32(query->AsInt(id));
    row.machineId = qint32(query->AsInt(machineId));
    // The left join leaves machine_num NULL when ct_machine has no row for the machine.
    row.machineKnown = !query->IsNull(machineNum);
    row.machineNum = query->AsString(machineNum);
    row.machineType = query->AsString(type);
    row.currentCard = qint32(query->AsInt(currentCard));
    row.currentDirUp = query->AsInt(currentUp);
    row.currentDirDown = query->AsInt(currentDown);
    row.plannedCard = qint32(query->AsInt(plannedCard));
    row.plannedDirUp = query->AsInt(plannedUp);
    row.plannedDirDown = query->AsInt(plannedDown);
    row.status = qint32(query->AsInt(status));
    row.needStock = query->AsInt(needStock);
    row.actionTime = query->AsInt(actionTime);
    row.updatedAt = query->AsInt(updatedAt);
    rows.push_back(std::move(row));
  }
  query->Close();
  return rows;
}

std::unique_ptr<TBFMachinePlan> TBFMachinePlans::MakePlan(const DetailRow &row) const {
  auto plan = std::make_unique<TBFMachinePlan>();
  plan->Plan = &m_plan;
  plan->Id = row.id;
  plan->Machine = BFMachines().FindByNum(row.machineNum);
  // A machine number the local machine list lacks is added from the ERP with its type.
  if (!plan->Machine) plan->Machine = BFMachines().AddFromErp(row.machineNum, row.machineType);
  AssignCard(plan->Current, row.currentCard, row.currentDirUp, row.currentDirDown, row.machineNum,
             kCurrentWord);
  AssignCard(plan->Planned, row.plannedCard, row.plannedDirUp, row.plannedDirDown, row.machineNum,
             kPlannedWord);
  plan->Status = row.status;
  // Only is_need_stock 2 marks the action as needing nylon; any other value means it does not.
  plan->NeedNylon = row.needStock == 2;
  plan->PlanActionTime = row.actionTime;
  plan->UpdatedAt = row.updatedAt;
  return plan;
}

void TBFMachinePlans::AssignCard(TOpDetail &detail, qint32 cardId, qint64 dirUp, qint64 dirDown,
                                 const QString &machineNum, const QString &which) const {
  // Card id 0 means no card and is not reported; the detail stays empty, so its texts come out
  // empty.
  if (cardId == 0) return;
  TTechCard *card = TechCards().FindById(cardId);
  if (!card) {
    m_plan.ReportError(Format(kCardMissing, {machineNum, which, cardId}));
    return;
  }
  detail.Assign(card, TwistName(dirUp), TwistName(dirDown));
}

// A machine without spindles counts 0 tubes in every plan row, which nobody
// on the floor can tell from the grids: it is named at every load of a day
// that plans it (once per load), with the ERP type that gave no count.
void TBFMachinePlans::ReportNoSpindles(const TBFMachine &machine, const QString &erpType,
                                       QSet<const TBFMachine *> &reported) const {
  // The set holds the machines already named in this load.
  if (machine.Spindles > 0 || reported.contains(&machine)) return;
  reported.insert(&machine);
  m_plan.ReportError(Format(kNoSpindles, {machine.MachineNum, erpType}));
}

// The mirror keeps one row per machine and version, and fnUpdateBFPlan is
// asked once per machine (for its first action that needs nylon): every
// further such action of the machine cannot reach the winding plan, so it
// is named instead of being dropped without a word.
void TBFMachinePlans::ReportRepeatedNylonActions() const {
  QHash<const TBFMachine *, const TBFMachinePlan *> first;
  for (const auto &plan : m_items) {
    if (!plan->NeedNylon) continue;
    // Keyed by machine pointer; m_items is in action-time order, so the first entry is the
    // machine's earliest nylon action.
    const auto found = first.constFind(plan->Machine);
    if (found == first.cend()) {
      first.insert(plan->Machine, plan.get());
      continue;
    }
    m_plan.ReportError(
        Format(kRepeatedNylon, {plan->Machine->MachineNum, plan->Id, plan->PlanStartText(),
                                (*found)->Id, (*found)->PlanStartText()}));
  }
}

bool TBFMachinePlans::CardsStale() const {
  return std::any_of(m_items.cbegin(), m_items.cend(), [](const auto &plan) {
    return plan->Current.CardStale() || plan->Planned.CardStale();
  });
}

// Only cards taken before the reload are looked at, so a card reported
// missing once is not reported again by a later call.
void TBFMachinePlans::RefindCards() {
  for (const auto &plan : m_items) {
    for (const auto &[detail, which] :
         {std::pair{&plan->Current, kCurrentWord}, std::pair{&plan->Planned, kPlannedWord}}) {
      // CardStale must be asked before Card(), because Card() refreshes the count and would hide
      // that the card was stale.
      if (detail->CardStale() && !detail->Card())
        m_plan.ReportError(
            Format(kCardMissing, {plan->Machine->MachineNum, which, detail->CardId()}));
    }
  }
}

void TBFMachinePlans::MarkPrinted() {
  Stamp(nullptr, m_printNum + 1);
  // Raised only after Stamp succeeded. Example: with 3 prints, version rows get 4 and m_printNum
  // becomes 4.
  ++m_printNum;
}

void TBFMachinePlans::MarkPrinted(TTransaction &transaction, int printNum) const {
  Stamp(&transaction, printNum);
}

// Print counts are kept in one byte: the 256th print is refused.
void TBFMachinePlans::Stamp(TTransaction *transaction, int printNum) const {
  // Example: with 255 prints recorded, printNum 256 is refused and the message names 255 prints.
  if (printNum > kMaxPlanVersion)
    throw ETechCardException(
        Format(kPrintLimit, {m_date.toString(QStringLiteral("yyyy-MM-dd")), printNum - 1}));
  auto query = fmDM().NewAppQuery(transaction);
  query->SetSQL(kMarkPrinted);
  query->SetInt("new_print_num", printNum);
  query->SetDate("plan_date", m_date);
  // m_planNum picks the rows of the version this load mirrored.
  query->SetInt("plan_num", m_planNum);
  query->ExecSQL();
}
