#pragma once
// The print numbers of a date are 1…k (k the highest the plan mirror
// holds), each claimed by exactly one print a terminal reported done; the
// stored rows of a date, title and version are those of the last print of
// that version; and every job in the queue belongs to a journalled print
// (one reported failed is counted: the user was told it was not recorded).
#include "soak-check/invariant.h"

class TPrintNumbers : public TInvariant {
 public:
  QString Name() const override { return QStringLiteral("print-numbers"); }
  TFindings Check(const TSoakRun &run) const override;
};
