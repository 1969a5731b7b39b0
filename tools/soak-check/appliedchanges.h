#pragma once
// Every tech-card change the ERP web service applied for a soak terminal is
// in the operation log exactly once, and every operation-log row of a soak
// terminal is a change the service applied. The substitute service records
// its changes (ct_param_change, p_name "LT.soak(<terminal>)"); a terminal's
// rows are those of operator "soak(<terminal>)". Per terminal the two
// sequences, in commit order, are lined up by what each change set (the
// property and its new value); a change left over is a fault unless the
// terminal told its user about that many changes the log misses, a row left
// over always is. The soak saves one change per press, so each operation-log
// group of a soak terminal holds one row.
#include "soak-check/invariant.h"

class TAppliedChanges : public TInvariant {
 public:
  QString Name() const override { return QStringLiteral("applied-changes"); }
  TFindings Check(const TSoakRun &run) const override;
};
