#pragma once
// No two terminals gave one nylon tube flag label to yarns of different
// nylon. The run's history of flag labels is replayed from the soak
// terminals' operation-log rows (flag and stop-mark changes, client = the
// terminal's name) on top of the cards as the ERP holds them at the end
// (TFlagHistory). Every label that became conflicting during the run is
// counted; one made by two terminals' flags is a violation, one made
// otherwise (a card resumed while its label was taken, a flag the ERP got
// without a row of the run) is counted on its own.
#include "soak-check/invariant.h"

class TFlagConflicts : public TInvariant {
 public:
  QString Name() const override { return QStringLiteral("flag-conflicts"); }
  TFindings Check(const TSoakRun &run) const override;
};
