/*
 * Turns the covering and winding plans into two report sources that answer a variable name on a
 * data line with text, or nullopt for a name they don't know. A TPlanSheet is filled by FromPlans
 * through TakePlanState, one AddRow per winding plan row, TakeSums, the remark lines and the day's
 * attendance records; a screen can call the same steps in its own order. TTubeSheet::FromRows
 * copies each covering plan row's planned and current texts. Both build their QR text through
 * QrLines, and only a recorded plan sheet shows its print number there instead of 预览.
 */
#include "production/plansheets.h"

#include <QHash>

#include "cards/techcardexception.h"
#include "core/appclock.h"
#include "core/format.h"
#include "production/bfplan.h"
#include "production/bfplanrows.h"
#include "production/ltplan.h"
#include "production/machines.h"

namespace {

const QString kChangedText = QStringLiteral("自上次打印后计划有变动");
const QString kPreview = QStringLiteral("预览");

// The plan sheet's row variables and the grid column each one shows.
const QHash<QString, int> &PlanColumns() {
  // Built once on first use. A name found here is always answered from the row cells, so it never
  // reaches the header checks in Value.
  static const QHash<QString, int> columns = {
      {"nylon", lcTwistSpec},     {"tube_spec", lcTubeSpec},
      {"tube_flag", lcFlag},      {"plan_total_tubes", lcTotal},
      {"plan_tubes_1", lcShift1}, {"plan_tubes_2", lcShift2},
      {"plan_tubes_3", lcShift3}, {"note", lcNote}};
  return columns;
}

// Five lines: sheet, date, version, print number or 预览, department.
QString QrLines(const QString &sheet, const QDate &date, int planNum, const QString &print,
                const QString &dept) {
  // Lines are joined with '\n' and not ended by one, so the QR content holds exactly five lines.
  return QStringList{sheet, QStringLiteral("日期:") + date.toString(Qt::ISODate),
                     QStringLiteral("版本:") + QString::number(planNum),
                     QStringLiteral("打印:") + print, QStringLiteral("部门:") + dept}
      .join(QLatin1Char('\n'));
}

// An indexed variable "<prefix>0" … "<prefix>4", or -1.
int IndexOf(const QString &name, const QString &prefix) {
  // The name must be the prefix plus exactly one character: "plan_nop3" gives 3, while "plan_nop7"
  // and "plan_nop10" give -1, so Value goes on and finally returns nullopt.
  if (name.size() != prefix.size() + 1 || !name.startsWith(prefix)) return -1;
  const int index = name.back().digitValue();
  return index >= 0 && index < 5 ? index : -1;
}

}  // namespace

const QString TPlanSheet::kTemplateName = QStringLiteral("络筒生产计划单");
const QString TTubeSheet::kTemplateName = QStringLiteral("铝管领用/退管单");

// ---------------------------------------------------------------- TPlanSheet

std::optional<QString> TPlanSheet::Value(const QString &name, int line) const {
  // Extra blank lines lie past rows.size(), so grid variables and cy give empty text there instead
  // of indexing out of range.
  const bool inGrid = line >= 0 && line < int(rows.size());
  if (auto column = PlanColumns().constFind(name); column != PlanColumns().cend())
    return inGrid ? rows[size_t(line)].cells[size_t(*column)] : QString();
  if (name == "row_no") return QString::number(line + 1).rightJustified(3);
  if (name == "cy") return inGrid ? rows[size_t(line)].coveredYarns : QString();
  if (name == "title") return title;
  if (name == "plan_day") return QString::number(planDate.day());
  // addDays crosses month ends, so on the first of a month this is the last day number of the
  // month before.
  if (name == "plan_day_prev") return QString::number(planDate.addDays(-1).day());
  if (name == "print_time") return printTime.toString(QStringLiteral("yyyy-MM-dd hh:mm"));
  if (name == "print_num") return QString::number(printNum);
  if (name == "plan_changed") return changedAfterPrint ? kChangedText : QString();
  if (name == "plan_note") return PlanNote();
  if (name == "qr_text") return QrText();
  // IndexOf only returns 0 … 4, which fits the five leaders and head counts.
  if (int i = IndexOf(name, "work_group"); i >= 0) return leaders[size_t(i)];
  if (int i = IndexOf(name, "plan_nop"); i >= 0) return headCounts[size_t(i)];
  static const QStringList sumNames = {"sum_plan_total_tubes", "sum_plan_tubes_1",
                                       "sum_plan_tubes_2", "sum_plan_tubes_3"};
  // The position in sumNames is the index into sums, so the two must keep the same order.
  if (int i = int(sumNames.indexOf(name)); i >= 0) return sums[size_t(i)];
  return std::nullopt;
}

QString TPlanSheet::QrText() const {
  return QrLines(kTemplateName, planDate, planNum, recorded ? QString::number(printNum) : kPreview,
                 dept);
}

QString TPlanSheet::PlanNote() const {
  QString text;
  // Each line is followed by '\n', so an empty remark gives empty text and one line gives
  // "line\n".
  for (const QString &line : remarkLines) text += line + QLatin1Char('\n');
  return text;
}

QString TPlanSheet::TitleFor(const QDate &planDate, const QString &deptName) {
  // The day before is written with year and month; the plan day contributes only its day number,
  // so a period across a month end shows the earlier month's date followed by the new day.
  const QString period = planDate.addDays(-1).toString(QStringLiteral("yyyy年MM月dd日")) +
                         planDate.toString(QStringLiteral("～dd日"));
  return Format(QStringLiteral("%s%s络筒生产计划"), {period, deptName});
}

void TPlanSheet::TakePlanState(const TBFPlan &bfPlan) {
  planDate = bfPlan.Date();
  planNum = bfPlan.PlanNum();
  // The next print's number, as a preview shows it; TPlanPrint::Run overwrites it with the locked
  // count plus one.
  printNum = bfPlan.PrintNum() + 1;
  changedAfterPrint = bfPlan.ChangedAfterPrint();
  printTime = Now();
}

void TPlanSheet::FollowPrintedPlan(const TBFPlan &bfPlan, QStringList &programLines) {
  changedAfterPrint = bfPlan.ChangedAfterPrint();
  const QStringList now = TLTPlanRows::RemarkLinesOf(bfPlan);
  // A remark still equal to the program's last text takes the new one; programLines is renewed
  // every time, so the next call compares against it.
  if (remarkLines == programLines) remarkLines = now;
  programLines = now;
}

void TPlanSheet::AddRow(const TLTPlanRow &row, const QString &note, const QString &coveredYarns) {
  Row line;
  // Starts at lcTwistSpec, leaving cells[0] empty; the note given then overwrites the row's own
  // note cell.
  for (int c = lcTwistSpec; c < lcColumnCount; ++c) line.cells[size_t(c)] = row.Cell(c);
  line.cells[lcNote] = note;
  line.coveredYarns = coveredYarns;
  rows.push_back(line);
}

void TPlanSheet::TakeSums(const TLTPlanRows &planRows) {
  const QStringList totals = planRows.TotalCells();
  // Entry i+2 of the total cells goes to sums[i]; an index past the list gives empty text.
  for (size_t i = 0; i < sums.size(); ++i) sums[i] = totals.value(int(i) + 2);
}

TPlanSheet TPlanSheet::FromPlans(const TBFPlan &bfPlan, const TLTPlan &ltPlan,
                                 const TBFPlanRows &bfRows, const QString &deptName,
                                 const QString &workshop) {
  TPlanSheet sheet;
  sheet.TakePlanState(bfPlan);
  sheet.title = TitleFor(sheet.planDate, deptName);
  // Without a department name the QR code names the workshop.
  sheet.dept = deptName.isEmpty() ? workshop : deptName;

  const TLTPlanRows planRows(ltPlan, &bfPlan);
  for (const TLTPlanRow &row : planRows.Rows())
    sheet.AddRow(row, row.Cell(lcNote), CoveredYarnsText(*row.Item, ltPlan, bfRows, false));
  sheet.TakeSums(planRows);
  sheet.remarkLines = planRows.RemarkLines();

  const QDateTime day(sheet.planDate, QTime(0, 0));
  for (size_t k = 0; k < kSheetShifts.size(); ++k) {
    const TAttendance *record = ltPlan.Attendances().Find(
        day, workshop, QString::fromUtf8(kSheetShifts[k]), QString(), false);
    // A shift with no record is skipped, leaving its leader and head count empty.
    if (!record) continue;
    sheet.leaders[k] = record->WorkGroup;
    sheet.headCounts[k] = QString::number(record->PlanNop);
  }
  return sheet;
}

// ---------------------------------------------------------------- TTubeSheet

std::optional<QString> TTubeSheet::Value(const QString &name, int line) const {
  if (name == "title")
    return planDate.toString(QStringLiteral("yyyy年MM月dd日")) +
           Format(QStringLiteral("%s铝管领用/退回单"), {deptName});
  if (name == "qr_text") return QrText();
  static const QStringList rowNames = {
      "machine_num",      "plan_cy_no",        "plan_tube_spec",
      "plan_tube_flag",   "plan_num_of_tubes", "return_cy_no",
      "return_tube_spec", "return_tube_flag",  "return_num_of_tubes"};
  // Unknown names are answered with nullopt before any line check, so they stay unknown even on
  // lines without a plan.
  const int index = int(rowNames.indexOf(name));
  if (index < 0) return std::nullopt;
  // Out-of-range lines and rows without a plan give empty text for every row variable.
  if (line < 0 || line >= int(rows.size()) || !rows[size_t(line)].hasPlan) return QString();
  const Row &row = rows[size_t(line)];
  // The pointers must follow the order of rowNames, since the same index picks from both.
  const QString *texts[] = {&row.machineNum,     &row.planBatch,  &row.planTubeSpec,
                            &row.planFlag,       &row.planTubes,  &row.returnBatch,
                            &row.returnTubeSpec, &row.returnFlag, &row.returnTubes};
  return *texts[index];
}

QString TTubeSheet::QrText() const {
  return QrLines(kTemplateName, planDate, planNum, kPreview, deptName);
}

qreal TTubeSheet::LineHeight(int line) const {
  const bool oneLine = line < 0 || line >= int(rows.size()) || rows[size_t(line)].oneLine;
  // Lines outside the rows are treated as one line high.
  return oneLine ? 18 : 32;
}

TTubeSheet TTubeSheet::FromRows(const TBFPlan &bfPlan, const TBFPlanRows &bfRows,
                                const QString &deptName, const QList<int> &order) {
  TTubeSheet sheet;
  sheet.planDate = bfPlan.Date();
  sheet.deptName = deptName;
  sheet.planNum = bfPlan.PlanNum();
  QList<int> indexes = order;
  // Without an order every row of the list is taken, in the list's order.
  if (indexes.isEmpty())
    for (int i = 0; i < int(bfRows.Rows().size()); ++i) indexes.append(i);
  for (int index : indexes) {
    // at() throws std::out_of_range on an index outside the list.
    const TBFPlanRow &gridRow = bfRows.Rows().at(size_t(index));
    Row row;
    const TBFMachinePlan *plan = gridRow.Plan;
    if (plan) {
      row.hasPlan = true;
      // A plan without a machine leaves the number empty.
      row.machineNum = plan->Machine ? plan->Machine->MachineNum.mid(2) : QString();
      row.planBatch = plan->PlannedBatchNum();
      row.planTubeSpec = plan->PlannedTubeSpec();
      row.planFlag = plan->PlannedFlagText();
      row.planTubes = plan->PlannedTubeCountText();
      row.returnBatch = plan->CurrentBatchNum();
      row.returnTubeSpec = plan->CurrentTubeSpec();
      row.returnFlag = plan->CurrentFlagText();
      row.returnTubes = plan->CurrentTubeCountText();
      try {
        // SameFlag can throw ETechCardException when a side has no card.
        row.oneLine = plan->Current.SameFlag() && plan->Planned.SameFlag();
      } catch (const ETechCardException &) {
        row.oneLine = true;  // no card on one side: its texts are empty
      }
    }
    sheet.rows.push_back(row);
  }
  return sheet;
}
