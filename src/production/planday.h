#pragma once
// TPlanDay: the covering plan and the winding plan of one day, loaded as a
// pair. The winding plan is computed from the mirror that loading the
// covering plan has just written, so the two belong together: an owner
// that shows a day (the winding plan module, korvane-cli) makes a new pair
// for a date and replaces its own only when Load returned. A failure of
// either load leaves the owner with both plans of the previous date, never
// one of each.
#include <QDate>
#include <QString>
#include <memory>

#include "production/bfplan.h"
#include "production/ltplan.h"

struct TPlanDay {
  std::unique_ptr<TBFPlan> BFPlan;
  std::unique_ptr<TLTPlan> LTPlan;

  // Loads both plans of date (the winding plan with the attendance records
  // of workshop) and gives both the department filter. Load errors go to
  // onError (the error box when empty); database errors are thrown.
  static TPlanDay Load(const QDate &date, const QString &workshop, const QString &filter,
                       const TPlanErrorSink &onError = {});
};
