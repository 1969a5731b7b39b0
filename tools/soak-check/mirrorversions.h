#pragma once
// Every version of the plan mirror is whole: one plan_num in all rows of a
// date, each row's range inside 1…plan_num, no machine in a version twice
// and no version without rows; and the current version of each date the
// terminals loaded is its ERP plan (checked by mirroring it once more, so
// this check changes the mirror when it fails).
#include "soak-check/invariant.h"

class TMirrorVersions : public TInvariant {
 public:
  QString Name() const override { return QStringLiteral("mirror-versions"); }
  TFindings Check(const TSoakRun &run) const override;
};
