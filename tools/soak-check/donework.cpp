/*
 * Checks each journal line of a soak run against the databases. Unreadable journals and lines are
 * violations, and a failed line needs a non-blank message. A done print needs a number no higher
 * than its date's highest and printed rows of its version. A done flag or stop-resume needs at
 * least two distinct operation-log groups from its terminal within its time span. Done lines of
 * other kinds pass unchecked.
 */
#include "soak-check/donework.h"

#include "data/dm.h"

namespace {

const QStringList kChangeKinds = {kSoakFlag, kSoakStopResume};
const QString kHighestPrint = QStringLiteral(
    "select IFNULL(MAX(has_printed), 0) from bf_plan_from_erp where plan_date=:plan_date");
// The rows keep the print count before their print.
const QString kPrintedRows = QStringLiteral(
    "select COUNT(*) from printed_lt_plan where plan_date=:plan_date and plan_num=:plan_num and "
    "print_num >= :print_num - 1");
// op_time is the server's NOW() in the writer's session; UNIX_TIMESTAMP
// reads it back in the same zone, which the journal's UTC times need.
const QString kChangeGroups = QStringLiteral(
    "select COUNT(DISTINCT op_group_id) from op_log where client=:client and "
    "UNIX_TIMESTAMP(op_time) between :first and :last");
constexpr int kChangeGroupsPerOperation = 2;  // the change, then its undoing

// Runs a one-value query with parameters bound by the caller and returns its first column; each
// call opens and closes its own query.
qint64 Count(const QString &sql, const std::function<void(TTransactionQuery &)> &bind) {
  auto query = fmDM().NewAppQuery();
  query->SetSQL(sql);
  bind(*query);
  query->Open();
  const qint64 count = query->AsInt(0);
  query->Close();
  return count;
}

QString PrintProblem(const TSoakLine &line) {
  // Without a date, a version and a print number nothing can be queried, so the line is reported
  // at once.
  if (!line.touched.date.isValid() || !line.touched.version || !line.touched.printNum)
    return QStringLiteral("done print without date, version or number");
  const qint64 highest = Count(
      kHighestPrint, [&](TTransactionQuery &q) { q.SetDate("plan_date", line.touched.date); });
  if (highest < *line.touched.printNum)
    return QStringLiteral("done print %1 of %2, but the date's highest is %3")
        .arg(*line.touched.printNum)
        .arg(line.touched.date.toString(Qt::ISODate))
        .arg(highest);
  // Rows of print 3 carry print_num 2, which the query's print_num - 1 bound still includes, so
  // any row at or after this print counts.
  const qint64 rows = Count(kPrintedRows, [&](TTransactionQuery &q) {
    q.SetDate("plan_date", line.touched.date);
    q.SetInt("plan_num", *line.touched.version);
    q.SetInt("print_num", *line.touched.printNum);
  });
  if (rows == 0)
    return QStringLiteral("done print %1 of %2 version %3 has no printed rows")
        .arg(*line.touched.printNum)
        .arg(line.touched.date.toString(Qt::ISODate))
        .arg(*line.touched.version);
  return {};
}

QString ChangeProblem(const TSoakLine &line) {
  const qint64 first = line.start.toSecsSinceEpoch();
  const qint64 last = line.end.toSecsSinceEpoch() + 1;  // NOW() has whole seconds
  const qint64 groups = Count(kChangeGroups, [&](TTransactionQuery &q) {
    q.SetText("client", line.terminal);
    q.SetInt("first", first);
    q.SetInt("last", last);
  });
  // Only a lower bound is checked: a span holding more groups than two passes.
  if (groups >= kChangeGroupsPerOperation) return {};
  return QStringLiteral("done %1 with %2 operation-log groups").arg(line.kind).arg(groups);
}

}  // namespace

TFindings TDoneWork::Check(const TSoakRun &run) const {
  TFindings findings;
  QStringList &violations = findings.violations;
  for (const QString &file : run.journals.missing)
    violations.append(QStringLiteral("%1: cannot be read").arg(file));
  for (const QString &source : run.journals.unreadable)
    violations.append(QStringLiteral("%1: not a journal line").arg(source));
  for (const TSoakLine &line : run.journals.lines) {
    QString problem;
    // A failed line with a message passes; only a blank message makes it a violation.
    if (!line.done)
      problem = line.message.trimmed().isEmpty() ? QStringLiteral("failed silently") : QString();
    else if (line.kind == kSoakPrintPlan)
      problem = PrintProblem(line);
    else if (kChangeKinds.contains(line.kind))
      problem = ChangeProblem(line);
    if (!problem.isEmpty()) violations.append(line.source + QStringLiteral(": ") + problem);
  }
  return findings;
}
