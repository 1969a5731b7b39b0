#include "soak-check/printnumbers.h"

#include <QDir>
#include <QFile>
#include <QMap>

#include "data/dm.h"
#include "production/planprint.h"

namespace {

const QString kHighestPrints = QStringLiteral(
    "select plan_date, MAX(has_printed) from bf_plan_from_erp group by plan_date "
    "having MAX(has_printed) > 0");
// Per date, title and version: the prints the stored rows come from (they
// keep the print count before their print) and whether a row number repeats.
const QString kPrintedGroups = QStringLiteral(
    "select plan_date, plan_name, plan_num, MIN(print_num), MAX(print_num), "
    "COUNT(DISTINCT row_ord), COUNT(*) from printed_lt_plan "
    "group by plan_date, plan_name, plan_num");
const QByteArray kJobNameAttribute = QByteArrayLiteral("job-name");
constexpr int kMaxPrint = 255;  // the program keeps a print count in one byte

QString Day(const QDate &date) { return date.toString(Qt::ISODate); }

// The prints the journals report done, per date: number → the lines.
QMap<QDate, QMap<int, QStringList>> DonePrints(const TSoakJournals &journals) {
  QMap<QDate, QMap<int, QStringList>> prints;
  for (const TSoakLine &line : journals.lines)
    if (line.kind == kSoakPrintPlan && line.done && line.touched.printNum)
      prints[line.touched.date][*line.touched.printNum].append(line.source);
  return prints;
}

// Each number of 1…k of a date is claimed by one done print.
void CheckNumbers(const QMap<QDate, QMap<int, QStringList>> &prints, QStringList &violations) {
  for (auto date = prints.cbegin(); date != prints.cend(); ++date)
    for (auto number = date->cbegin(); number != date->cend(); ++number)
      if (number->size() > 1)
        violations.append(QStringLiteral("%1: print %2 reported done %3 times (%4)")
                              .arg(Day(date.key()))
                              .arg(number.key())
                              .arg(number->size())
                              .arg(number->join(QStringLiteral(", "))));
  auto query = fmDM().NewAppQuery();
  query->SetSQL(kHighestPrints);
  query->Open();
  for (; !query->Eof(); query->Next()) {
    const QDate date = query->AsDate(0);
    const int highest = int(query->AsInt(1));
    for (int n = 1; n <= highest && n <= kMaxPrint; ++n)
      if (!prints.value(date).contains(n))
        violations.append(
            QStringLiteral("%1: print %2 of %3 recorded, but no terminal reported it done")
                .arg(Day(date))
                .arg(n)
                .arg(highest));
  }
  query->Close();
}

// The last print a journal reports done for a date and version; 0 when none.
int LastPrintOf(const TSoakJournals &journals, const QDate &date, int version) {
  int last = 0;
  for (const TSoakLine &line : journals.lines)
    if (line.kind == kSoakPrintPlan && line.done && line.touched.date == date &&
        line.touched.version == version && line.touched.printNum)
      last = qMax(last, *line.touched.printNum);
  return last;
}

// The stored rows of a date, title and version are one print's: the last.
void CheckStoredRows(const TSoakJournals &journals, QStringList &violations) {
  auto query = fmDM().NewAppQuery();
  query->SetSQL(kPrintedGroups);
  query->Open();
  for (; !query->Eof(); query->Next()) {
    const QDate date = query->AsDate(0);
    const int version = int(query->AsInt(2));
    const QString what =
        QStringLiteral("%1 \"%2\" version %3").arg(Day(date), query->AsString(1)).arg(version);
    const int first = int(query->AsInt(3)) + 1;
    const int stored = int(query->AsInt(4)) + 1;
    if (first != stored || query->AsInt(5) != query->AsInt(6)) {
      violations.append(
          QStringLiteral("%1: rows of several prints (%2…%3)").arg(what).arg(first).arg(stored));
      continue;
    }
    const int last = LastPrintOf(journals, date, version);
    if (stored != last)
      violations.append(QStringLiteral("%1: rows of print %2, the last print done is %3")
                            .arg(what)
                            .arg(stored)
                            .arg(last));
  }
  query->Close();
}

// The job names in the scheduler's control files: each holds its job's
// attributes in IPP encoding, a name as tag, name length, name, value
// length, value.
QStringList QueuedJobNames(const QString &spool) {
  QStringList names;
  QDir dir(spool);
  for (const QString &file : dir.entryList({QStringLiteral("c*")}, QDir::Files)) {
    QFile control(dir.filePath(file));
    if (!control.open(QIODevice::ReadOnly)) continue;
    const QByteArray data = control.readAll();
    const qsizetype at = data.indexOf(kJobNameAttribute);
    const qsizetype lengthAt = at + kJobNameAttribute.size();
    if (at < 0 || lengthAt + 2 > data.size()) continue;
    const int length = (quint8(data[lengthAt]) << 8) | quint8(data[lengthAt + 1]);
    names.append(QString::fromUtf8(data.mid(lengthAt + 2, length)));
  }
  return names;
}

// Every job of the journals' terminals in the queue belongs to a journal
// line: done (recorded, which done-work checks) or failed with the user
// told the sheet was printed but not recorded; a job no line names was
// spooled silently. And every print reported done is in the queue.
void CheckQueue(const TSoakRun &run, TFindings &findings) {
  if (!QDir(run.cupsSpool).exists()) {
    findings.violations.append(QStringLiteral("no spool folder %1").arg(run.cupsSpool));
    return;
  }
  QMap<QString, const TSoakLine *> byJob;
  QStringList prefixes;
  for (const TSoakLine &line : run.journals.lines) {
    if (!line.touched.jobName.isEmpty()) byJob.insert(line.touched.jobName, &line);
    const QString prefix = line.terminal + QLatin1Char('-');
    if (!prefixes.contains(prefix)) prefixes.append(prefix);
  }
  int queued = 0;
  int toldNotRecorded = 0;
  const QStringList jobs = QueuedJobNames(run.cupsSpool);
  for (const QString &job : jobs) {
    const bool ours = std::any_of(prefixes.cbegin(), prefixes.cend(),
                                  [&job](const QString &prefix) { return job.startsWith(prefix); });
    if (!ours) continue;
    ++queued;
    const TSoakLine *line = byJob.value(job);
    if (!line)
      findings.violations.append(
          QStringLiteral("job %1 is in the queue, but no terminal reported it").arg(job));
    else if (line->done)
      continue;
    else if (line->message.startsWith(kPrintedNotRecordedBox))
      ++toldNotRecorded;
    else
      findings.violations.append(
          QStringLiteral("%1: job %2 is in the queue, but its user was told only: %3")
              .arg(line->source, job, line->message.simplified()));
  }
  for (auto it = byJob.cbegin(); it != byJob.cend(); ++it)
    if ((*it)->done && (*it)->kind == kSoakPrintPlan && !jobs.contains(it.key()))
      findings.violations.append(
          QStringLiteral("%1: print reported done, but job %2 is not in the queue")
              .arg((*it)->source, it.key()));
  findings.counts.append(QStringLiteral("jobs queued: %1").arg(queued));
  findings.counts.append(QStringLiteral("printed, told not recorded: %1").arg(toldNotRecorded));
}

}  // namespace

TFindings TPrintNumbers::Check(const TSoakRun &run) const {
  TFindings findings;
  CheckNumbers(DonePrints(run.journals), findings.violations);
  CheckStoredRows(run.journals, findings.violations);
  if (!run.cupsSpool.isEmpty()) CheckQueue(run, findings);
  return findings;
}
