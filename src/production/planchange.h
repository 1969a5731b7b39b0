#pragma once
// TPlanChange: one kind of prepared tube in the list of covering-plan
// changes since the last print (TBFPlan::ListChanges). Counts are tubes:
// Before in the printed plan, Change = added minus removed since.
#include <QString>

struct TPlanChange {
  QString TwistSpec;
  QString TubeSpec;
  QString Flag;
  QString TubeLabel;  // the key; the list is kept in UTF-8 byte order of it
  qint32 Before = 0;
  qint32 Change = 0;
};
