#include "soak-check/attendancerecords.h"

#include "data/dm.h"

namespace {

const QString kDuplicates = QStringLiteral(
    "select att_date, dept, att_shift, work_group, COUNT(*) from attendance_master "
    "group by att_date, dept, att_shift, work_group having COUNT(*) > 1");

}  // namespace

TFindings TAttendanceRecords::Check(const TSoakRun &) const {
  TFindings findings;
  auto query = fmDM().NewAppQuery();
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
