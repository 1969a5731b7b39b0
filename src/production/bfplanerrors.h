#pragma once
// How the covering plan (TBFPlan) and the winding plan (TLTPlan) report the
// errors they meet while loading (a card id the ERP does not know, a row
// whose batch has no card): through an error sink the caller passes. The
// default sink is the program's error box (ShowMessage); korvane-cli and the
// tests pass their own. Loading goes on after a report.
#include <QString>
#include <functional>

using TPlanErrorSink = std::function<void(const QString &text)>;

// The sink itself, or the error box when it is empty.
TPlanErrorSink PlanErrorSinkOrBox(TPlanErrorSink sink);

// Plan versions and print counts of a date are single bytes in memory.
inline constexpr int kMaxPlanVersion = 255;
