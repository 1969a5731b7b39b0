/*
 * Builds a day's winding plan from the current-version rows of bf_plan_from_erp. TLTPlan::Load has
 * TLTPlanItems::Load read each row, resolve its batch to a tech card and its two twist directions
 * to covered yarns, and file the machine under the item keyed by four-hour window and tube label.
 * The notes of the day's prints are then copied onto items, and every row error reaches the plan's
 * error sink as one text. The item texts and counts consult the plan's machine filter on each
 * call, so they follow SetFilter without a reload.
 */
#include "production/ltplan.h"

#include <QSet>
#include <cstdio>

#include "cards/techcard.h"
#include "cards/techcardexception.h"
#include "cards/techcards.h"
#include "core/format.h"
#include "data/dm.h"
#include "production/machines.h"
#include "production/sysparams.h"

namespace {

// Only rows whose machine_plan_num matches their plan_num are read; ordering by machine number
// fixes the order in which items are created.
const QString kSelectCurrentRows = QStringLiteral(
    "select * from bf_plan_from_erp where plan_date=:plan_date and machine_plan_num = plan_num "
    "order by machine_num");
// Newest print first, which ApplyPrintedNotes relies on; the four columns are read by position 0
// to 3.
const QString kSelectPrintedNotes = QStringLiteral(
    "select nylon, tube_spec, tube_flag, note from printed_lt_plan where plan_date=:plan_date "
    "order by print_num desc");

const QString kNoCardForBatch = QStringLiteral("%s计划错误：没找到包纱批号为 %s 的工艺单");
const QString kRowError = QStringLiteral("%s计划错误：%s");
const QString kUnknownMachine = QStringLiteral("%s计划错误：机台列表中没有这台机台");
const QString kNoStartTime = QStringLiteral("%s计划错误：没有开始执行时间");
const QString kVersionOutOfRange = QStringLiteral("%s计划错误：版本号%d超出范围");
const QString kNoTwist = QStringLiteral("无");
const QString kEarlyShift = QStringLiteral("早班");
const QString kMiddleShift = QStringLiteral("中班");
const QString kLineBreak = QStringLiteral("\r\n");

constexpr int kWindowHours = 4;
constexpr int kSecondsPerWindow = kWindowHours * 3600;

// "yyyy-MM-dd" and "hh:mm" put together from the numbers: the summary makes
// one window text per row, and QDate::toString goes through the locale's
// format parser each time.
QString DateText(const QDate &date) {
  char buffer[24];
  const int length =
      std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d", date.year(), date.month(), date.day());
  return QString::fromLatin1(buffer, length);
}
QString HourMinuteText(const QTime &time) {
  char buffer[16];
  const int length = std::snprintf(buffer, sizeof buffer, "%02d:%02d", time.hour(), time.minute());
  return QString::fromLatin1(buffer, length);
}

// The four-hour block a time falls in: its date plus the block's start.
QDateTime WindowStartOf(const QDateTime &t) {
  // Minutes and seconds are dropped and the hour is rounded down to a multiple of four: 13:25
  // gives 12:00 of the same day, and 23:59 gives 20:00.
  return QDateTime(t.date(), QTime(t.time().hour() / kWindowHours * kWindowHours, 0));
}

// Leading blanks and line breaks removed (the error text starts with one).
QString WithoutLeadingBlanks(const QString &text) {
  qsizetype start = 0;
  while (start < text.size() && text.at(start).isSpace()) ++start;
  return text.mid(start);
}

}  // namespace

// ------------------------------------------------------------ TLTPlanItem

QString TLTPlanMachine::Text() const {
  return MachineNum + QLatin1Char('=') + QString::number(Layers);
}

QString TLTPlanItem::TubeLabel() const {
  return TTechCard::FormatTubeLabel(TwistSpec, TubeSpec, Flag);
}

// The window's start is four hours before WindowStart; it is worked out on
// the calendar so that no clock change can move it.
QString TLTPlanItem::WindowText() const {
  const int hour = WindowStart.time().hour();
  const QDate startDate =
      hour >= kWindowHours ? WindowStart.date() : WindowStart.date().addDays(-1);
  // Adding 24 keeps the remainder non-negative when the hour is below four.
  const int startHour = (hour + 24 - kWindowHours) % 24;
  const QString start = DateText(startDate) + kLineBreak + HourMinuteText(QTime(startHour, 0));
  // Example: a WindowStart of 00:00 on the 5th gives the 4th and hour 20, so the text reads "20:00
  // ~ 24:00" on the 4th. A WindowStart of 12:00 gives "08:00 ~ 12:00" on the same day.
  if (startHour >= 18) return start + QStringLiteral(" ~ 24:00");
  return start + QStringLiteral(" ~ ") + HourMinuteText(WindowStart.time());
}

int TLTPlanItem::PeriodIndex() const {
  const int seconds = WindowStart.time().msecsSinceStartOfDay() / 1000;
  if (seconds >= 20 * 3600) return -1;
  // Adding half a window rounds to the nearest block: 00:00 gives 0, 04:00 gives 1 and 16:00 gives
  // 4. Any start at or after 20:00 returns -1 before this line.
  return (seconds + kSecondsPerWindow / 2) / kSecondsPerWindow;
}

qint32 TLTPlanItem::ShiftTag() const {
  // On the wall clock, as the shifts run: a local QDateTime made here would
  // look the zone up once per item.
  const QDate date = WindowStart.date();
  // A window on the plan day at exactly 12:00 still counts as before noon, because the test starts
  // at 12:00:01. Any later date counts as after noon.
  const bool afterNoon =
      date > Plan->Date() || (date == Plan->Date() && WindowStart.time() >= QTime(12, 0, 1));
  return AttendanceShifts().TagByName(afterNoon ? kEarlyShift : kMiddleShift);
}

int TLTPlanItem::TubeCount() const {
  int tubes = 0;
  for (const TLTPlanMachine &line : Machines) {
    if (!Plan->MachineVisible(line.Machine)) continue;
    // One layer counts half the spindles, rounded down: a 25-spindle machine on one layer gives
    // 12.
    tubes += line.Layers == 2 ? line.Machine->Spindles : line.Machine->Spindles / 2;
  }
  return tubes;
}

QString TLTPlanItem::MachinesText() const {
  QStringList groups;  // in order of their first machine
  QList<QStringList> numbers;
  // Machines is already in machine-number order, so each group's numbers come out sorted.
  for (const TLTPlanMachine &line : Machines) {
    if (!Plan->MachineVisible(line.Machine)) continue;
    const QString group = line.Machine->ShortPosition();
    qsizetype at = groups.indexOf(group);
    if (at < 0) {
      at = groups.size();
      groups.append(group);
      numbers.append(QStringList());
    }
    numbers[at].append(line.MachineNum);
  }
  QStringList lines;
  for (qsizetype i = 0; i < groups.size(); ++i)
    lines.append(groups.at(i) + QStringLiteral(": ") + numbers.at(i).join(QLatin1Char(',')));
  return lines.join(kLineBreak);
}

bool TLTPlanItem::HasVisibleMachine() const {
  for (const TLTPlanMachine &line : Machines)
    if (Plan->MachineVisible(line.Machine)) return true;
  return false;
}

void TLTPlanItem::AddMachine(const QString &machineNum, TBFMachine *machine, int layers) {
  const QByteArray key = machineNum.toUtf8();
  auto at = Machines.begin();
  while (at != Machines.end() && at->MachineNum.toUtf8() <= key) ++at;
  Machines.insert(at, TLTPlanMachine{machineNum, layers, machine});
}

// ----------------------------------------------------------- TLTPlanItems

void TLTPlanItems::Load() {
  // Everything is reset first, so a second Load never mixes old items or errors with new ones.
  m_items.clear();
  m_errors.clear();
  m_planNum = 0;

  auto query = fmDM().NewAppQuery();
  query->SetSQL(kSelectCurrentRows);
  query->SetDate("plan_date", m_date);
  query->Open();
  // Column positions are looked up once, before the first row is read.
  const int version = query->FieldIndexOrThrow("machine_plan_num");
  const int machineNum = query->FieldIndexOrThrow("machine_num");
  const int cyNo = query->FieldIndexOrThrow("cy_no");
  const int dirUpper = query->FieldIndexOrThrow("dir_upper");
  const int dirLower = query->FieldIndexOrThrow("dir_lower");
  const int planStart = query->FieldIndexOrThrow("plan_start");
  for (; !query->Eof(); query->Next()) {
    const QString number = query->AsString(machineNum);
    const qint64 rowVersion = query->AsInt(version);
    // A version outside 0 … kMaxPlanVersion is reported and its row skipped. A valid version
    // becomes m_planNum, which is stamped on items created from this row on and ends as the last
    // valid row's version.
    if (rowVersion < 0 || rowVersion > kMaxPlanVersion) {
      AddError(Format(kVersionOutOfRange, {number, rowVersion}));
      continue;
    }
    m_planNum = quint8(rowVersion);
    // FindByNum may return null; AddRow turns that into an error.
    AddRow(number, BFMachines().FindByNum(number), query->AsString(cyNo), query->AsString(dirUpper),
           query->AsString(dirLower), query->AsDateTime(planStart));
  }
  query->Close();

  ApplyPrintedNotes();
  // Each error starts with CR LF, so the joined text is trimmed and then reported once for the
  // whole load.
  if (!m_errors.isEmpty()) m_plan.ReportError(WithoutLeadingBlanks(m_errors));
}

void TLTPlanItems::AddRow(const QString &machineNum, TBFMachine *machine, const QString &cyNo,
                          const QString &dirUpper, const QString &dirLower,
                          const QDateTime &planStart) {
  TTechCard *card = TechCards().FindByBatchNum(cyNo);
  // Card, machine and start time are checked in that order and the first failure ends the row, so
  // a row yields at most one of these errors.
  if (!card) return AddError(Format(kNoCardForBatch, {machineNum, cyNo}));
  // The machine list holds every machine of the mirror (reading the covering
  // plan adds unknown ones); a row without one cannot be shown or counted.
  if (!machine) return AddError(Format(kUnknownMachine, {machineNum}));
  if (!planStart.isValid()) return AddError(Format(kNoStartTime, {machineNum}));

  QString up = dirUpper;
  QString down = dirLower;
  // On a layered card, a "none" in either direction replaces both directions with the card's own
  // two twists.
  if (card->Layered() && (up == kNoTwist || down == kNoTwist)) {
    up = card->Twist(0);
    down = card->Twist(1);
  }
  // The same direction on both layers gives one line with 2 layers; if that yarn is not found,
  // only its error remains.
  if (up == down) {
    if (TCoveredYarn *yarn = YarnOrError(*card, up, machineNum))
      AddMachine(machineNum, machine, 2, *yarn, planStart);
    return;
  }
  TCoveredYarn *upper = YarnOrError(*card, up, machineNum);
  TCoveredYarn *lower = YarnOrError(*card, down, machineNum);
  // Both layers wind one kind of tube when nylon and flag label agree.
  if (upper && lower && upper->TwistSpec() == lower->TwistSpec() &&
      upper->FlagLabel() == lower->FlagLabel()) {
    AddMachine(machineNum, machine, 2, *upper, planStart);
    return;
  }
  // Otherwise each layer whose yarn was found becomes its own one-layer line, possibly in
  // different items; a layer without a yarn leaves only its error.
  if (upper) AddMachine(machineNum, machine, 1, *upper, planStart);
  if (lower) AddMachine(machineNum, machine, 1, *lower, planStart);
}

TCoveredYarn *TLTPlanItems::YarnOrError(const TTechCard &card, const QString &twist,
                                        const QString &machineNum) {
  // The card's exception becomes a row error carrying its message, so one bad row does not stop
  // the load.
  try {
    return card.YarnByTwist(twist);
  } catch (const ETechCardException &e) {
    AddError(Format(kRowError, {machineNum, e.Message()}));
    return nullptr;
  }
}

void TLTPlanItems::AddMachine(const QString &machineNum, TBFMachine *machine, int layers,
                              const TCoveredYarn &yarn, const QDateTime &planStart) {
  const QString label = yarn.TubeLabel();
  const QDateTime window = WindowStartOf(planStart);
  TLTPlanItem *item = nullptr;
  // Items are keyed by window start and tube label and found by a linear search; a new item takes
  // the plan number current at this row.
  for (const auto &each : m_items) {
    if (each->WindowStart == window && each->TubeLabel() == label) {
      item = each.get();
      break;
    }
  }
  if (!item) {
    auto made = std::make_unique<TLTPlanItem>();
    made->Plan = &m_plan;
    made->PlanNum = m_planNum;
    made->WindowStart = window;
    made->TwistSpec = yarn.TwistSpec();
    made->TubeSpec = yarn.TubeSpec();
    made->Flag = yarn.Flag();
    item = made.get();
    m_items.push_back(std::move(made));
  }
  item->AddMachine(machineNum, machine, layers);
}

// Newest print first: an item takes the note of the latest print that had
// its tube kind.
void TLTPlanItems::ApplyPrintedNotes() {
  auto query = fmDM().NewAppQuery();
  query->SetSQL(kSelectPrintedNotes);
  query->SetDate("plan_date", m_date);
  query->Open();
  for (; !query->Eof(); query->Next()) {
    const QString label =
        TTechCard::FormatTubeLabel(query->AsString(0), query->AsString(1), query->AsString(2));
    const QString note = query->AsString(3);
    // Only empty notes are filled, so the newest print with a non-empty note for a label wins. An
    // empty note in a newer print lets an older note through.
    for (const auto &item : m_items)
      if (item->Note.isEmpty() && item->TubeLabel() == label) item->Note = note;
  }
  query->Close();
}

void TLTPlanItems::AddError(const QString &text) { m_errors += kLineBreak + text; }

// ----------------------------------------------------------------- TLTPlan

TLTPlan::TLTPlan(const QDate &date, const QString &workshop, TPlanErrorSink onError)
    : m_onError(PlanErrorSinkOrBox(std::move(onError))) {
  // m_onError is declared before the other members, so it is set before Load, which may report
  // errors through it.
  Load(date, workshop);
}

TLTPlan::~TLTPlan() = default;

void TLTPlan::SetDate(const QDate &date, const QString &workshop) { Load(date, workshop); }

// Items and records of the date are read into new objects; the plan takes
// them over only when both were read.
void TLTPlan::Load(const QDate &date, const QString &workshop) {
  // If items->Load or the TAttendances constructor throws, the assignments below never run and the
  // plan keeps its previous date, items and records.
  auto items = std::make_unique<TLTPlanItems>(*this, date);
  items->Load();
  auto attendances =
      std::make_unique<TAttendances>(QDateTime(date, QTime(0, 0)), workshop, QString(), QString());
  m_date = date;
  m_items = std::move(items);
  m_attendances = std::move(attendances);
}

int TLTPlan::MachineCount() const {
  // Machines are counted by pointer, so one that appears in several items or windows counts once.
  QSet<const TBFMachine *> machines;
  for (const auto &item : m_items->Items())
    for (const TLTPlanMachine &line : item->Machines)
      if (MachineVisible(line.Machine)) machines.insert(line.Machine);
  return int(machines.size());
}

int TLTPlan::TubeKindCount() const {
  QSet<QString> labels;
  for (const auto &item : m_items->Items())
    if (item->HasVisibleMachine()) labels.insert(item->TubeLabel());
  return int(labels.size());
}

int TLTPlan::TotalTubes() const {
  int tubes = 0;
  for (const auto &item : m_items->Items()) tubes += item->TubeCount();
  return tubes;
}

void TLTPlan::SetPlannedPeople(const QString &workshop, const QString &shiftName,
                               const QString &workGroup, int count) {
  // The record is keyed at midnight of the plan date, and the true argument lets Find create a
  // missing record.
  m_attendances->Find(QDateTime(m_date, QTime(0, 0)), workshop, shiftName, workGroup, true)
      ->PlanNop = count;
}

void TLTPlan::SaveAttendances(TTransaction &transaction) { m_attendances->SaveAll(transaction); }
