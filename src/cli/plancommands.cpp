/*
 * Implements the plan commands of korvane-cli. AddPlanOptions registers their options and help,
 * IsPlanCommand recognises the five names, and RunPlanCommand checks the options, fills a TDay and
 * dispatches. Each read-out command loads the day's plans through TDay, turns the rows into both a
 * JSON object and CSV rows in a TOutput, and hands it to Print, which writes the form --csv picks.
 * print-plan instead writes a PDF and answers with a JSON summary. Errors met while loading travel
 * in the output as "load_errors".
 */
#include "cli/plancommands.h"

#include "cli/tableoutput.h"
#include "production/bfplan.h"
#include "production/bfplanrows.h"
#include "production/ltplan.h"
#include "production/ltplanrows.h"
#include "production/machines.h"
#include "production/nylonsummary.h"
#include "production/plansheets.h"
#include "production/planday.h"
#include "production/planstatus.h"
#include "report/sheetreport.h"

#include <QCommandLineParser>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <cstdio>
#include <memory>

namespace {

// AddPlanOptions appends this to the application description, so it shows under the general
// command list in --help.
const QString kHelp = QStringLiteral(
    "\n  bf-plan --date D [--filter T] [--allow-after-midnight]\n"
    "                         the covering plan of day D with its check notes\n"
    "  nylon-summary --date D [--filter T]\n"
    "                         the nylon demand per tube kind and time slot\n"
    "  lt-plan --date D --workshop W [--filter T]\n"
    "                         the winding plan: rows, totals, conflicts, remarks\n"
    "  plan-changes --date D [--filter T]\n"
    "                         tube kinds changed since the last print\n"
    "  print-plan --date D --workshop W [--filter T] [--dept NAME] --pdf FILE [--sheet "
    "plan|tubes]\n"
    "                         the printed sheet as PDF (a preview: no print is recorded)\n"
    "  (--csv: CSV instead of JSON; --filter: department prefixes joined by |)");
const QString kBadDate = QStringLiteral("--date needs a date YYYY-MM-DD");
const QString kNoWorkshop = QStringLiteral("%1 needs --workshop");
const QString kNoPdf = QStringLiteral("print-plan needs --pdf FILE");
const QString kBadSheet = QStringLiteral("--sheet is plan or tubes");
const QString kEmptyBFPlan = QStringLiteral("当前开机计划是空的，不能打印");
const QString kEmptyLTPlan = QStringLiteral("计划是空的，不能打印");
const QString kPdfFailed = QStringLiteral("无法写入PDF文件：%1");

// The keys of the covering-plan columns 1 … 15.
const char *const kBFKeys[] = {"machine",     "current_batch", "current_dir", "current_tubes",
                               "status",      "planned_batch", "planned_dir", "nylon_batch",
                               "nylon_twist", "tube_spec",     "flag",        "tube_count",
                               "start",       "updated_at",    "note"};

// Each channel becomes two lowercase hex digits padded with '0'; for example r=10, g=255, b=0
// gives "#0aff00".
QString RgbText(const TRgb &rgb) {
  return QStringLiteral("#%1%2%3")
      .arg(rgb.r, 2, 16, QLatin1Char('0'))
      .arg(rgb.g, 2, 16, QLatin1Char('0'))
      .arg(rgb.b, 2, 16, QLatin1Char('0'));
}

// What every plan command reads: the covering plan of the day (mirrored on
// reading), with the winding plan where the command needs it, under the
// department filter; errors met while loading are part of the output
// instead of message boxes.
struct TDay {
  QDate date;
  QString filter;
  // Filled by the sink from Sink(); every command copies it into its output under "load_errors".
  QJsonArray loadErrors;
  std::unique_ptr<TBFPlan> bfPlan;
  std::unique_ptr<TLTPlan> ltPlan;  // null unless loaded with a workshop

  // The returned sink captures this TDay by pointer, so it can only be called while the TDay
  // lives.
  TPlanErrorSink Sink() {
    return [this](const QString &text) { loadErrors.append(text); };
  }
  // Loads the machines first, then builds the covering plan alone; ltPlan stays null, so commands
  // using this overload must not touch it.
  void Load() {
    BFMachines().Load();
    bfPlan = std::make_unique<TBFPlan>(date, Sink());
    bfPlan->SetFilter(filter);
  }
  // Both plans as one pair (see TPlanDay).
  void Load(const QString &workshop) {
    BFMachines().Load();
    // TPlanDay builds both plans together; the plans are moved out so the TDay owns them.
    TPlanDay day = TPlanDay::Load(date, workshop, filter, Sink());
    bfPlan = std::move(day.BFPlan);
    ltPlan = std::move(day.LTPlan);
  }
  // Dereferences bfPlan, so one of the Load overloads must have run first.
  QJsonObject Header() const {
    return {{"date", date.toString(Qt::ISODate)},
            {"filter", filter},
            {"exists", bfPlan->Exists()},
            {"plan_num", int(bfPlan->PlanNum())},
            {"print_num", int(bfPlan->PrintNum())},
            {"printed", bfPlan->Printed()},
            {"changed_after_print", bfPlan->ChangedAfterPrint()}};
  }
};

// The command's rows are numbered from 1; the JSON keys and CSV columns follow kBFKeys, and the
// whole day header leads the JSON.
TOutput BFPlan(TDay &day, bool allowAfterMidnight) {
  day.Load();
  const TBFPlanRows rows(*day.bfPlan, allowAfterMidnight);
  TOutput out;
  out.csvHeader = QStringList({"row"});
  for (const char *key : kBFKeys) out.csvHeader.append(QString::fromLatin1(key));
  // The CSV header is "row", the column keys in order, then the three flags, which is the same
  // order each CSV row is built in below.
  out.csvHeader << "error"
                << "error_row"
                << "greyed";
  QJsonArray list;
  int number = 0;
  for (const TBFPlanRow &row : rows.Rows()) {
    QJsonObject object{{"row", ++number}};
    QStringList csv = {QString::number(number)};
    for (int c = bcMachine; c < bcColumnCount; ++c) {
      // The key for column c is kBFKeys[c - 1], so the array must have an entry for every column
      // from bcMachine up to bcColumnCount - 1.
      object.insert(QString::fromLatin1(kBFKeys[c - 1]), row.Cells[size_t(c)]);
      csv.append(row.Cells[size_t(c)]);
    }
    object.insert("error", row.Error);
    object.insert("error_row", row.ErrorRow);
    object.insert("greyed", row.Greyed);
    // In CSV the flags are written as numbers; in JSON they are inserted as they are.
    csv << QString::number(row.Error) << QString::number(row.ErrorRow)
        << QString::number(row.Greyed);
    list.append(object);
    out.csvRows.append(csv);
  }
  out.json = day.Header();
  out.json.insert("allow_after_midnight", allowAfterMidnight);
  out.json.insert("error_count", rows.ErrorCount());
  out.json.insert("columns", QJsonArray::fromStringList(TBFPlanRows::ColumnTitles()));
  out.json.insert("rows", list);
  // "text_errors" are the errors the row check found; "load_errors" are those met while loading,
  // kept apart.
  out.json.insert("text_errors", QJsonArray::fromStringList(rows.Errors()));
  out.json.insert("load_errors", day.loadErrors);
  return out;
}

// Uses the two-plan load with an empty workshop because the summary is built from the winding
// plan, which the plain Load leaves null.
TOutput NylonSummary(TDay &day) {
  day.Load(QString());
  const TNylonSummary summary(*day.ltPlan);
  TOutput out;
  out.csvHeader = QStringList({"row", "window", "twist_spec", "tube_spec", "flag", "tube_count",
                               "machines", "period_index", "background"});
  QJsonArray list;
  int number = 0;
  for (const TNylonSummaryRow &row : summary.Rows()) {
    // Cell 0 is skipped; the JSON key of cell c is csvHeader.at(c), where "row" sits at 0, so the
    // header order must match the column enum from ncWindow on.
    const QStringList cells(row.Cells.begin() + 1, row.Cells.end());
    QJsonObject object{{"row", ++number}};
    for (int c = ncWindow; c < ncColumnCount; ++c)
      object.insert(out.csvHeader.at(c), row.Cells[size_t(c)]);
    object.insert("period_index", row.PeriodIndex);
    object.insert("background", RgbText(row.Background));
    list.append(object);
    out.csvRows.append(QStringList{QString::number(number)} + cells +
                       QStringList{QString::number(row.PeriodIndex), RgbText(row.Background)});
  }
  QJsonArray runs;
  for (const TRowRun &run : summary.MergedRuns())
    runs.append(QJsonArray{run.first + 1, run.last + 1});
  out.json = day.Header();
  out.json.insert("columns", QJsonArray::fromStringList(TNylonSummary::ColumnTitles()));
  out.json.insert("rows", list);
  out.json.insert("merged_rows", runs);
  out.json.insert("load_errors", day.loadErrors);
  return out;
}

// One object per attendance record, in the plan's order.
QJsonArray AttendanceJson(const TLTPlan &plan) {
  QJsonArray list;
  for (int i = 0; i < plan.Attendances().Count(); ++i) {
    const TAttendance &record = *plan.Attendances().At(i);
    list.append(QJsonObject{{"dept", record.Dept},
                            {"shift", record.ShiftName()},
                            {"work_group", record.WorkGroup},
                            {"plan_nop", record.PlanNop}});
  }
  return list;
}

// bfRows honours allowAfterMidnight and feeds only the covered-yarns text and the error count in
// "status"; the winding rows are built from the plan with the covering plan beside it.
TOutput LTPlan(TDay &day, const QString &workshop, bool allowAfterMidnight) {
  day.Load(workshop);
  const TLTPlan *plan = day.ltPlan.get();
  const TBFPlanRows bfRows(*day.bfPlan, allowAfterMidnight);
  const TLTPlanRows rows(*plan, day.bfPlan.get());
  const QStringList titles = TLTPlanRows::ColumnTitles(day.date);
  TOutput out;
  out.csvHeader = QStringList({"row", "twist_spec", "tube_spec", "flag", "total", "shift1",
                               "shift2", "shift3", "note", "conflict", "covered_yarns"});
  QJsonArray list;
  int number = 0;
  for (const TLTPlanRow &row : rows.Rows()) {
    const QString yarns = CoveredYarnsText(*row.Item, *plan, bfRows, false);
    list.append(QJsonObject{{"row", ++number},
                            {"tube_label", row.Item->TubeLabel()},
                            {"twist_spec", row.TwistSpec},
                            {"tube_spec", row.TubeSpec},
                            {"flag", row.Flag},
                            {"total", row.TubesOf(lcTotal)},
                            {"shift1", row.TubesOf(lcShift1)},
                            {"shift2", row.TubesOf(lcShift2)},
                            {"shift3", row.TubesOf(lcShift3)},
                            {"note", row.Note},
                            {"conflict", row.Conflict},
                            {"covered_yarns", yarns}});
    QStringList csv = {QString::number(number)};
    // CSV cells run from lcTwistSpec to the last column via Cell, then the conflict flag and the
    // covered yarns; the tube label appears only in JSON.
    for (int c = lcTwistSpec; c < lcColumnCount; ++c) csv.append(row.Cell(c));
    csv << QString::number(row.Conflict) << yarns;
    out.csvRows.append(csv);
  }
  const QStringList totals = rows.TotalCells();
  // The totals line keeps the first two cells, puts two empty cells, then appends the rest; for
  // example ["a","b","c","d"] becomes ["a","b","","","c","d"]. Nothing is added when TotalCells is
  // empty.
  if (!totals.isEmpty())
    out.csvRows.append(QStringList{totals.at(0), totals.at(1), QString(), QString()} +
                       totals.mid(2));
  out.json = day.Header();
  out.json.insert("workshop", workshop);
  out.json.insert("columns", QJsonArray::fromStringList(titles));
  out.json.insert("rows", list);
  // Totals()[0] is the overall total and 1 to 3 the three shifts, in the order of the CSV columns.
  out.json.insert("totals", QJsonObject{{"total", rows.Totals()[0]},
                                        {"shift1", rows.Totals()[1]},
                                        {"shift2", rows.Totals()[2]},
                                        {"shift3", rows.Totals()[3]},
                                        {"cells", QJsonArray::fromStringList(totals)}});
  out.json.insert("has_conflict", rows.HasConflict());
  out.json.insert("remarks", QJsonArray::fromStringList(rows.RemarkLines()));
  out.json.insert("status", QJsonObject{{"text", PlanStatusText(bfRows.ErrorCount(), *plan)},
                                        {"bf_error_count", bfRows.ErrorCount()},
                                        {"machine_count", plan->MachineCount()},
                                        {"tube_kind_count", plan->TubeKindCount()},
                                        {"total_tubes", plan->TotalTubes()}});
  // The caption is trimmed so the JSON value carries no surrounding spaces.
  out.json.insert("print_status", PrintStatusOf(*day.bfPlan).Caption.trimmed());
  out.json.insert("attendance", AttendanceJson(*plan));
  out.json.insert("load_errors", day.loadErrors);
  return out;
}

TOutput PlanChanges(TDay &day) {
  day.Load();
  // A tab-separated form of each changed kind, then the memo's own lines.
  TStringList<> lines;
  // With this format each change is one tab-separated line of label, count before and count after,
  // split again below.
  day.bfPlan->ListChanges(lines, QStringLiteral("%s\t%d\t%d"));
  TOutput out;
  out.csvHeader = QStringList({"tube_label", "before", "after"});
  QJsonArray list;
  for (const QString &line : lines.Texts()) {
    // parts.value gives an empty string, and so 0, for a missing part: a line without tabs becomes
    // its whole text with 0 and 0 in JSON, and a one-cell CSV row.
    const QStringList parts = line.split(QLatin1Char('\t'));
    list.append(QJsonObject{{"tube_label", parts.value(0)},
                            {"before", parts.value(1).toInt()},
                            {"after", parts.value(2).toInt()}});
    out.csvRows.append(parts);
  }
  out.json = day.Header();
  out.json.insert("changes", list);
  // Remarks come from the covering plan alone, since this command loads no winding plan.
  out.json.insert("remarks", QJsonArray::fromStringList(TLTPlanRows::RemarkLinesOf(*day.bfPlan)));
  out.json.insert("load_errors", day.loadErrors);
  return out;
}

// The sheet's pages as a PDF file; the same refusals as the print buttons.
// Returns the exit code.
int PrintPlan(TDay &day, const QString &workshop, const QString &deptName, const QString &pdf,
              bool tubes) {
  // The tube sheet needs only the covering plan; the plan sheet needs the winding plan as well.
  if (tubes)
    day.Load();
  else
    day.Load(workshop);
  // The sheet's rows are always checked without the after-midnight allowance.
  const TBFPlanRows bfRows(*day.bfPlan, false);
  std::unique_ptr<TSheetReport> report;
  TPlanSheet planSheet;
  TTubeSheet tubeSheet;
  if (tubes) {
    const TBFMachinePlans *plans = day.bfPlan->MachinePlans();
    // Refused when no plan exists or it has no machine plans; the throw reaches main, which exits
    // with 1.
    if (!day.bfPlan->Exists() || !plans || plans->Count() == 0) throw EKorvaneError(kEmptyBFPlan);
    tubeSheet = TTubeSheet::FromRows(*day.bfPlan, bfRows, deptName);
    report = TSheetReport::ForTubes(tubeSheet,
                                    LoadSheetLayout(TTubeSheet::kTemplateName, TubeSheetFile()));
  } else {
    planSheet = TPlanSheet::FromPlans(*day.bfPlan, *day.ltPlan, bfRows, deptName, workshop);
    // An empty plan sheet is refused the same way before any layout is loaded.
    if (planSheet.rows.empty()) throw EKorvaneError(kEmptyLTPlan);
    report = TSheetReport::ForPlan(planSheet,
                                   LoadSheetLayout(TPlanSheet::kTemplateName, PlanSheetFile()));
  }
  // A failed Prepare is reported with the report's own last error text.
  if (!report->Prepare()) throw EKorvaneError(report->Report().LastError());
  if (!report->Report().WritePdf(pdf)) throw EKorvaneError(kPdfFailed.arg(pdf));
  QJsonObject out = day.Header();
  out.insert("sheet", tubes ? "tubes" : "plan");
  out.insert("pdf", pdf);
  out.insert("pages", report->Report().PageCount());
  // Only the sheet that was built is filled; the other stays default-constructed.
  out.insert("rows", tubes ? tubeSheet.DataLines() : planSheet.DataLines());
  out.insert("load_errors", day.loadErrors);
  // The summary is always JSON with empty CSV parts, whatever --csv says.
  Print({out, {}, {}}, false);
  return 0;
}

// Usage errors exit with 2, like those found in main.
int Usage(const QString &message) {
  std::fprintf(stderr, "korvane-cli: %s\n", message.toLocal8Bit().constData());
  return 2;
}

}  // namespace

void AddPlanOptions(QCommandLineParser &parser) {
  // Appends to whatever description main has set, so main must set its own first.
  parser.setApplicationDescription(parser.applicationDescription() + kHelp);
  parser.addOption({"date", "plan commands: the plan date.", "YYYY-MM-DD"});
  parser.addOption(
      {"workshop", "lt-plan: the winding workshop of the attendance records.", "TEXT"});
  parser.addOption({"allow-after-midnight", "bf-plan, lt-plan: actions 00:00-08:00 are no error."});
  parser.addOption({"csv", "plan commands: CSV instead of JSON."});
  parser.addOption({"dept", "print-plan: the department named in the sheet's title.", "NAME"});
  parser.addOption({"pdf", "print-plan: the PDF file to write.", "FILE"});
  parser.addOption({"sheet", "print-plan: plan (default) or tubes.", "SHEET"});
}

bool IsPlanCommand(const QString &command) {
  return command == "bf-plan" || command == "nylon-summary" || command == "lt-plan" ||
         command == "plan-changes" || command == "print-plan";
}

// A missing or malformed --date gives an invalid QDate and exit code 2 for every plan command.
int RunPlanCommand(const QString &command, const QCommandLineParser &parser) {
  TDay day;
  day.date = QDate::fromString(parser.value("date"), Qt::ISODate);
  if (!day.date.isValid()) return Usage(kBadDate);
  day.filter = parser.value("filter");
  const bool allowAfterMidnight = parser.isSet("allow-after-midnight");
  const QString workshop = parser.value("workshop");
  // The workshop is required for print-plan even with --sheet tubes, which loads only the covering
  // plan.
  if ((command == "lt-plan" || command == "print-plan") && workshop.isEmpty())
    return Usage(kNoWorkshop.arg(command));
  if (command == "print-plan") {
    const QString sheet = parser.value("sheet");
    // An empty --sheet means the plan sheet; any other value than plan or tubes is a usage error.
    if (!sheet.isEmpty() && sheet != "plan" && sheet != "tubes") return Usage(kBadSheet);
    if (parser.value("pdf").isEmpty()) return Usage(kNoPdf);
    return PrintPlan(day, workshop, parser.value("dept"), parser.value("pdf"), sheet == "tubes");
  }

  TOutput output;
  // Every other name falls to PlanChanges; main calls this only for names IsPlanCommand accepts,
  // and print-plan has returned above.
  if (command == "bf-plan")
    output = BFPlan(day, allowAfterMidnight);
  else if (command == "nylon-summary")
    output = NylonSummary(day);
  else if (command == "lt-plan")
    output = LTPlan(day, workshop, allowAfterMidnight);
  else
    output = PlanChanges(day);
  // Print writes CSV only when --csv is set, otherwise the JSON object.
  Print(output, parser.isSet("csv"));
  return 0;
}
