/*
 * Loads the covering plan, then the winding plan of the same date, gives each the filter and
 * returns them as one pair.
 */
#include "production/planday.h"

TPlanDay TPlanDay::Load(const QDate &date, const QString &workshop, const QString &filter,
                        const TPlanErrorSink &onError) {
  TPlanDay day;
  day.BFPlan = std::make_unique<TBFPlan>(date, onError);
  day.BFPlan->SetFilter(filter);
  day.LTPlan = std::make_unique<TLTPlan>(date, workshop, onError);
  day.LTPlan->SetFilter(filter);
  return day;
}
