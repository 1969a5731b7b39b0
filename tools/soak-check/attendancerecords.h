#pragma once
// One attendance record per date, department, shift and work group: two
// terminals printing the same day must update one record, not add one each;
// and the head counts of a date are those of its last recorded print.
#include "soak-check/invariant.h"

class TAttendanceRecords : public TInvariant {
 public:
  QString Name() const override { return QStringLiteral("attendance-records"); }
  TFindings Check(const TSoakRun &run) const override;
};
