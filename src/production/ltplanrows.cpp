/*
 * Turns a TLTPlan's items into grid rows. The constructor passes each item with a visible machine
 * to Add, which merges items by tube label into a sorted row list and splits their tubes over the
 * shift columns. It then marks marking conflicts, sums the four tube columns and, when given a
 * covering plan, builds the change remarks. Rows point at the plan's items, so the plan must
 * outlive them. CoveredYarnsText looks up each visible machine of an item in the covering-plan
 * rows to list the yarns its nylon feeds.
 */
#include "production/ltplanrows.h"

#include "production/bfplan.h"
#include "production/bfplanrows.h"
#include "core/commatext.h"
#include "core/format.h"
#include "production/ltplan.h"
#include "core/runlog.h"
#include "production/sysparams.h"
#include "core/utilities.h"

#include <algorithm>

namespace {

const QString kPreviousMiddle = QStringLiteral("%d日中班");
const QString kPreviousLate = QStringLiteral("%d日晚班");
const QString kPlanDayEarly = QStringLiteral("%d日早班");
const QString kChangeLine = QStringLiteral("    %s 从 %5d 变为 %5d；");
const QString kNoWindingChange = QStringLiteral("自上次打印后，包覆计划有变，但络筒计划无需变动");
const QString kWindingChanges = QStringLiteral("自上次打印后，络筒计划有%d处变动：");
const QString kEarlyShift = QStringLiteral("早班");
const QString kMiddleShift = QStringLiteral("中班");
const QString kTraceFound = QStringLiteral("%s => %s");
const QString kTraceMissing = QStringLiteral("%s => <未找到机台：%s>");
const QString kTwistWord = QStringLiteral("捻");
const QString kTotalCaption = QStringLiteral("合计");

}  // namespace

QString TLTPlanRow::Cell(int column) const {
  switch (column) {
    case lcTwistSpec:
      return TwistSpec;
    case lcTubeSpec:
      return TubeSpec;
    case lcFlag:
      return Flag;
    case lcNote:
      return Note;
    default:
      // Columns 4 to 7 map to Tubes indexes 0 to 3 through TubesOf; any column outside 1 … 8 gives
      // an empty text.
      return column >= lcTotal && column <= lcShift3
                 ? FormatThousands(TubesOf(TLTPlanColumn(column)))
                 : QString();
  }
}

QStringList TLTPlanRows::TotalCells() const {
  if (m_rows.empty()) return {};
  // The first cell continues the numbering past the data rows: with 5 rows it is 6.
  QStringList cells = {QString::number(m_rows.size() + 1), kTotalCaption};
  for (const int total : m_totals) cells.append(FormatThousands(total));
  return cells;
}

QStringList TLTPlanRows::ColumnTitles(const QDate &planDate) {
  // addDays(-1) crosses month ends: for a plan date of March 1, both previous-day titles carry the
  // last day of February.
  const int previousDay = planDate.addDays(-1).day();
  return {QStringLiteral("锦纶批号*捻向"),
          QStringLiteral("铝管\r\n"),
          QStringLiteral("标识"),
          QStringLiteral("计划总数"),
          Format(kPreviousMiddle, {previousDay}),
          Format(kPreviousLate, {previousDay}),
          Format(kPlanDayEarly, {planDate.day()}),
          QStringLiteral("备注")};
}

// round(3n / 5) in whole numbers: 3n / 5 is never exactly halfway.
int TLTPlanRows::OwnShiftShare(int tubes) { return (3 * tubes + 2) / 5; }

TLTPlanRows::TLTPlanRows(const TLTPlan &ltPlan, const TBFPlan *bfPlan) {
  std::vector<QByteArray> keys;  // the rows' labels in UTF-8, in step with m_rows
  for (const auto &item : ltPlan.Items().Items())
    if (item->HasVisibleMachine()) Add(*item, keys);
  // Conflicts are marked only once all rows exist, and the totals are summed from the finished
  // rows.
  MarkConflicts();
  for (const TLTPlanRow &row : m_rows)
    for (size_t c = 0; c < m_totals.size(); ++c) m_totals[c] += row.Tubes[c];
  if (bfPlan) m_remarkLines = RemarkLinesOf(*bfPlan);
}

// Rows stay sorted by the UTF-8 bytes of the tube label; an item of a kind
// already shown adds its tubes to that row.
void TLTPlanRows::Add(TLTPlanItem &item, std::vector<QByteArray> &keys) {
  QByteArray key = item.TubeLabel().toUtf8();
  // keys and m_rows share indexes, so the lower_bound position in keys is also the row's position.
  // Inserting into both at that index keeps them sorted and in step.
  const auto found = std::lower_bound(keys.begin(), keys.end(), key);
  auto at = m_rows.begin() + (found - keys.begin());
  if (found == keys.end() || *found != key) {
    keys.insert(found, std::move(key));
    TLTPlanRow row;
    row.Item = &item;
    row.TwistSpec = item.TwistSpec;
    row.TubeSpec = item.TubeSpec;
    row.Flag = item.Flag;
    row.Note = item.Note;
    at = m_rows.insert(at, row);
  }
  // Example: 10 tubes give an own share of 6. An item with the early-shift tag adds 6 to lcShift1
  // and one with the middle-shift tag adds 6 to lcShift3; both add 4 to lcShift2. With any other
  // tag, the own share goes to no shift column, while lcTotal still gets all 10.
  const int tubes = item.TubeCount();
  const int own = OwnShiftShare(tubes);
  const qint32 shift = item.ShiftTag();
  at->Tubes[lcTotal - lcTotal] += tubes;
  if (shift == AttendanceShifts().TagByName(kEarlyShift))
    at->Tubes[lcShift1 - lcTotal] += own;
  else if (shift == AttendanceShifts().TagByName(kMiddleShift))
    at->Tubes[lcShift3 - lcTotal] += own;
  at->Tubes[lcShift2 - lcTotal] += tubes - own;
}

// One marking (tube spec and flag) must stand for one nylon: every row that
// shares its marking with a row of another nylon is marked.
void TLTPlanRows::MarkConflicts() {
  // Each pair is compared once and both rows are marked, so a marking shared by three nylons marks
  // all three rows.
  for (size_t a = 0; a < m_rows.size(); ++a) {
    for (size_t b = a + 1; b < m_rows.size(); ++b) {
      TLTPlanRow &x = m_rows[a];
      TLTPlanRow &y = m_rows[b];
      if (x.TwistSpec != y.TwistSpec && x.TubeSpec == y.TubeSpec && x.Flag == y.Flag) {
        x.Conflict = y.Conflict = true;
        m_hasConflict = true;
      }
    }
  }
}

QStringList TLTPlanRows::RemarkLinesOf(const TBFPlan &bfPlan) {
  if (!bfPlan.ChangedAfterPrint()) return {};
  TStringList<> lines;
  // ListChanges fills lines using kChangeLine and returns the count. The heading goes first: the
  // no-change text when the count is below 1.
  const int changes = bfPlan.ListChanges(lines, kChangeLine);
  QStringList result = lines.Texts();
  result.prepend(changes < 1 ? kNoWindingChange : Format(kWindingChanges, {changes}));
  return result;
}

QString CoveredYarnsText(const TLTPlanItem &item, const TLTPlan &ltPlan, const TBFPlanRows &bfRows,
                         bool onePerLine) {
  QStringList yarns;
  for (const TLTPlanMachine &line : item.Machines) {
    if (!ltPlan.MachineVisible(line.Machine)) continue;
    // A machine missing from the covering-plan rows is only logged and skipped.
    const TBFPlanRow *row = bfRows.FindByMachine(line.MachineNum);
    if (!row) {
      LogDebug(Format(kTraceMissing, {item.TwistSpec, line.MachineNum}));
      continue;
    }
    QString text = row->Plan->NylonNeedText(item.TwistSpec);
    text.remove(kTwistWord);
    LogDebug(Format(kTraceFound, {item.TwistSpec, text}));
    // Empty texts are dropped and duplicates are compared without case, so the first spelling met
    // is kept.
    if (!text.isEmpty() && !yarns.contains(text, Qt::CaseInsensitive)) yarns.append(text);
  }
  yarns.sort(Qt::CaseInsensitive);
  if (!onePerLine) return ToCommaText(yarns);
  QString result;
  for (const QString &yarn : yarns) result += yarn + QStringLiteral("\r\n");
  return result;
}
