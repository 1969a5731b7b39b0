#pragma once
// The figures of a soak run, printed before the invariants: per operation
// kind tried / done / failed with the median and 95th percentile time, the
// users' messages of the failures, and the faults injected per kind.
#include "soak-check/invariant.h"

void PrintRunTable(const TSoakRun &run);
