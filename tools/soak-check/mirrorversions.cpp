#include "soak-check/mirrorversions.h"

#include <QMap>
#include <QSet>

#include <QRegularExpression>

#include "data/dm.h"
#include "production/bfplan.h"
#include "production/machines.h"

namespace {

const QString kRows = QStringLiteral(
    "select plan_date, machine_num, machine_plan_num_start, machine_plan_num, plan_num "
    "from bf_plan_from_erp order by plan_date, machine_num, machine_plan_num_start");
// Two rows of a machine whose version ranges overlap.
const QString kOverlaps = QStringLiteral(
    "select a.plan_date, a.machine_num, a.machine_plan_num_start, a.machine_plan_num, "
    "b.machine_plan_num_start, b.machine_plan_num from bf_plan_from_erp a "
    "join bf_plan_from_erp b on a.plan_date=b.plan_date and a.machine_num=b.machine_num and "
    "a.machine_plan_num_start < b.machine_plan_num_start and "
    "b.machine_plan_num_start <= a.machine_plan_num");
const QString kCurrentVersion = QStringLiteral(
    "select IFNULL(MAX(plan_num), 0) from bf_plan_from_erp where plan_date=:plan_date");
const QString kPlanEdit = QStringLiteral("erp-plan-edit");
const QRegularExpression kEditedDate(QStringLiteral(" of (\\d{4}-\\d{2}-\\d{2})"));
constexpr int kMaxVersion = 255;  // the program keeps a version in one byte

struct TDateVersions {
  QSet<int> planNums;
  QSet<int> covered;  // versions that have rows
};

QString Range(qint64 first, qint64 last) { return QStringLiteral("%1…%2").arg(first).arg(last); }

// Rows outside their date's versions; collects each date's plan_nums and
// the versions that have rows.
void CheckRanges(QMap<QDate, TDateVersions> &dates, QStringList &violations) {
  auto query = fmDM().NewAppQuery();
  query->SetSQL(kRows);
  query->Open();
  for (; !query->Eof(); query->Next()) {
    const QDate date = query->AsDate(0);
    const int first = int(query->AsInt(2));
    const int last = int(query->AsInt(3));
    const int planNum = int(query->AsInt(4));
    TDateVersions &versions = dates[date];
    versions.planNums.insert(planNum);
    if (first < 1 || last < first || last > planNum) {
      violations.append(QStringLiteral("%1 machine %2: versions %3 outside 1…%4")
                            .arg(date.toString(Qt::ISODate), query->AsString(1), Range(first, last))
                            .arg(planNum));
      continue;
    }
    for (int v = first; v <= last && v <= kMaxVersion; ++v) versions.covered.insert(v);
  }
  query->Close();
}

void CheckVersions(const QMap<QDate, TDateVersions> &dates, QStringList &violations) {
  for (auto it = dates.cbegin(); it != dates.cend(); ++it) {
    const QString date = it.key().toString(Qt::ISODate);
    if (it->planNums.size() != 1) {
      violations.append(QStringLiteral("%1: the rows disagree on the version (%2 values)")
                            .arg(date)
                            .arg(it->planNums.size()));
      continue;
    }
    const int planNum = *it->planNums.cbegin();
    for (int v = 1; v <= planNum && v <= kMaxVersion; ++v)
      if (!it->covered.contains(v))
        violations.append(
            QStringLiteral("%1: version %2 of %3 has no rows").arg(date).arg(v).arg(planNum));
  }
}

void CheckOverlaps(QStringList &violations) {
  auto query = fmDM().NewAppQuery();
  query->SetSQL(kOverlaps);
  query->Open();
  for (; !query->Eof(); query->Next())
    violations.append(QStringLiteral("%1 machine %2 twice: versions %3 and %4")
                          .arg(query->AsDate(0).toString(Qt::ISODate), query->AsString(1),
                               Range(query->AsInt(2), query->AsInt(3)),
                               Range(query->AsInt(4), query->AsInt(5))));
  query->Close();
}

int CurrentVersion(const QDate &date) {
  auto query = fmDM().NewAppQuery();
  query->SetSQL(kCurrentVersion);
  query->SetDate("plan_date", date);
  query->Open();
  const int version = int(query->AsInt(0));
  query->Close();
  return version;
}

// Per date the start of the last plan load a terminal finished.
QMap<QDate, QDateTime> LastLoads(const TSoakJournals &journals) {
  QMap<QDate, QDateTime> loads;
  for (const TSoakLine &line : journals.lines)
    if ((line.kind == kSoakLoadPlan || line.kind == kSoakPrintPlan) && line.done &&
        line.touched.date.isValid() && line.start > loads.value(line.touched.date))
      loads[line.touched.date] = line.start;
  return loads;
}

// Per date the end of the last change the run made to its ERP plan.
QMap<QDate, QDateTime> LastEdits(const TSoakFaults &faults) {
  QMap<QDate, QDateTime> edits;
  for (const TSoakFault &fault : faults.faults) {
    const QRegularExpressionMatch match = kEditedDate.match(fault.detail);
    if (fault.kind != kPlanEdit || !match.hasMatch()) continue;
    const QDate date = QDate::fromString(match.captured(1), Qt::ISODate);
    if (fault.end > edits.value(date)) edits[date] = fault.end;
  }
  return edits;
}

// The current version of a date equals its ERP plan: mirroring the plan
// once more makes no new version. Dates whose plan was edited after their
// last load are counted, not checked (no terminal looked since).
void CheckCurrent(const TSoakRun &run, TFindings &findings) {
  BFMachines().Load();
  const QMap<QDate, QDateTime> edits = LastEdits(run.faults);
  const QMap<QDate, QDateTime> loads = LastLoads(run.journals);
  int unseen = 0;
  for (auto it = loads.cbegin(); it != loads.cend(); ++it) {
    if (edits.value(it.key()) > it.value()) {
      ++unseen;
      continue;
    }
    const int current = CurrentVersion(it.key());
    const TBFPlan plan(it.key(), [](const QString &) {});
    if (plan.PlanNum() != current)
      findings.violations.append(
          QStringLiteral("%1: version %2 is not the ERP plan (mirroring it again made %3)")
              .arg(it.key().toString(Qt::ISODate))
              .arg(current)
              .arg(plan.PlanNum()));
  }
  findings.counts.append(QStringLiteral("dates edited after their last load: %1").arg(unseen));
}

}  // namespace

TFindings TMirrorVersions::Check(const TSoakRun &run) const {
  TFindings findings;
  QMap<QDate, TDateVersions> dates;
  CheckRanges(dates, findings.violations);
  CheckVersions(dates, findings.violations);
  CheckOverlaps(findings.violations);
  // Mirroring once more is only meaningful on whole versions, and it
  // writes: a broken mirror is left as found.
  if (findings.violations.isEmpty()) CheckCurrent(run, findings);
  return findings;
}
