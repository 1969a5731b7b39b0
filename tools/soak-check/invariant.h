#pragma once
// One invariant of a soak run: a name for the report and a check that
// lists every violation as a line of text (none: the invariant holds) and
// what it counted on the way, such as jobs the users were told about.
#include <QMap>
#include <QString>
#include <QStringList>

#include "soak-check/soakfaults.h"
#include "soak-check/soakjournal.h"

struct TSoakRun {
  TSoakJournals journals;
  QString cupsSpool;  // the scheduler's spool folder; empty: the queue is not checked
  TSoakFaults faults;
  QMap<QString, int> exits;  // terminal → exit code; empty: not checked
};

struct TFindings {
  QStringList violations;
  QStringList counts;  // "what: n", shown beside the verdict
};

class TInvariant {
 public:
  virtual ~TInvariant() = default;
  virtual QString Name() const = 0;
  virtual TFindings Check(const TSoakRun &run) const = 0;
};
