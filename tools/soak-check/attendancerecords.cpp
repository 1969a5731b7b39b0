/*
 * Checks attendance records after a soak. For each date, sheet shift and leader, the head count
 * stored in attendance_master must equal the one set by the highest-numbered done print of that
 * record. No date, department, shift and work group may hold more than one record. LastSets
 * gathers the expected values from the journals, StoredHeadCount reads each stored value, and
 * Check adds the duplicate groups that kDuplicates finds.
 */
#include "soak-check/attendancerecords.h"

#include <map>
#include <tuple>

#include "data/dm.h"
#include "production/plansheets.h"
#include "production/sysparams.h"

namespace {

const QString kDuplicates = QStringLiteral(
    "select att_date, dept, att_shift, work_group, COUNT(*) from attendance_master "
    "group by att_date, dept, att_shift, work_group having COUNT(*) > 1");

const QString kHeadCount = QStringLiteral(
    "select plan_nop from attendance_master where att_date=:att_date and dept=:dept and "
    "att_shift=:att_shift and work_group=:work_group order by att_id");

// A record's key: date, shift index of the sheet, leader.
using TRecordKey = std::tuple<QDate, qsizetype, QString>;
struct TLastSet {
  int printNum = 0;
  QString headCount;
  QString source;
};

// Per record the recorded print with the highest number that set it.
std::map<TRecordKey, TLastSet> LastSets(const TSoakJournals &journals) {
  std::map<TRecordKey, TLastSet> last;
  for (const TSoakLine &line : journals.lines) {
    const TTouched &print = line.touched;
    // Only done print-plan lines that carry a print number count. Head counts and leaders are
    // paired by index, up to the shorter list.
    if (line.kind != kSoakPrintPlan || !line.done || !print.printNum) continue;
    for (qsizetype k = 0; k < print.headCounts.size() && k < print.leaders.size(); ++k) {
      TLastSet &set = last[{print.date, k, print.leaders[k]}];
      // The comparison is a strict '<', so of two prints with the same number the first one read
      // stays.
      if (set.printNum < *print.printNum) set = {*print.printNum, print.headCounts[k], line.source};
    }
  }
  return last;
}

// The stored head count of a shift and leader; -1 when there is no record.
int StoredHeadCount(const QDate &date, int shift, const QString &leader) {
  auto query = fmDM().NewAppQuery();
  query->SetSQL(kHeadCount);
  query->SetDate("att_date", date);
  query->SetText("dept", kSoakWorkshop);
  query->SetInt("att_shift", shift);
  query->SetText("work_group", leader);
  query->Open();
  // The first record by att_id is read; Check reports duplicates separately.
  const int count = query->Eof() ? -1 : int(query->AsInt(0));
  query->Close();
  return count;
}

void CheckHeadCounts(const TSoakJournals &journals, QStringList &violations) {
  for (const auto &[key, set] : LastSets(journals)) {
    const auto &[date, k, leader] = key;
    const QString shift = QString::fromUtf8(kSheetShifts[size_t(k)]);
    // k indexes kSheetShifts, and the shift's text is mapped to its attendance tag for the query.
    const int stored = StoredHeadCount(date, AttendanceShifts().TagByName(shift), leader);
    // The expected count is compared as a number, and a text that is not a number reads as 0. A
    // missing record (-1) differs from any count of 0 or more.
    if (stored != set.headCount.toInt())
      violations.append(QStringLiteral("%1 %2 %3: head count %4, but print %5 (%6) set %7")
                            .arg(date.toString(Qt::ISODate), shift, leader)
                            .arg(stored)
                            .arg(set.printNum)
                            .arg(set.source, set.headCount));
  }
}

}  // namespace

TFindings TAttendanceRecords::Check(const TSoakRun &run) const {
  TFindings findings;
  CheckHeadCounts(run.journals, findings.violations);
  auto query = fmDM().NewAppQuery();
  // Duplicates are counted over all of attendance_master, not only the soak workshop.
  query->SetSQL(kDuplicates);
  query->Open();
  for (; !query->Eof(); query->Next())
    findings.violations.append(QStringLiteral("%1 records for %2, dept %3, shift %4, group %5")
                                   .arg(query->AsInt(4))
                                   .arg(query->AsDate(0).toString(Qt::ISODate), query->AsString(1))
                                   .arg(query->AsInt(2))
                                   .arg(query->AsString(3)));
  query->Close();
  return findings;
}
