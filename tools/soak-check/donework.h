#pragma once
// No operation failed silently (a failed line has the user's message, every
// line is readable) and none was reported done without its rows: a done
// print has its number in the plan mirror and printed rows of its version,
// a done flag or stop-resume has its two operation-log groups.
#include "soak-check/invariant.h"

class TDoneWork : public TInvariant {
 public:
  QString Name() const override { return QStringLiteral("done-work"); }
  TFindings Check(const TSoakRun &run) const override;
};
