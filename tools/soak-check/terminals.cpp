/*
 * Checks the terminals from their exit codes, journals and fault log. Check reports nonzero exits
 * and an unreadable fault log. It then compares each line's run time with OperationBoundMs under
 * the current screen waits. Next it looks, for each freeze, at each terminal's first clean
 * operation after it. When any fault was logged, it also looks at every operation started after
 * the last one settled. A line counts as work when done, skipped or a known refusal.
 */
#include "soak-check/terminals.h"

#include <QMap>
#include <numeric>

#include "cards/flaglabelguard.h"
#include "data/connectionsettings.h"
#include "soak-check/operationbounds.h"

namespace {

// The time a client needs to notice a server is back: a connection killed
// with its server fails the next statement once and is opened again.
constexpr int kSettleSeconds = 5;
// Answers the program gives with every server healthy.
const QStringList kRefusals = {kFlagConflictBox};

bool Refusal(const QString &message) {
  for (const QString &refusal : kRefusals)
    if (message.contains(refusal)) return true;
  return false;
}

bool WorkedOn(const TSoakLine &line) { return line.done || line.skipped || Refusal(line.message); }

bool IsFreeze(const TSoakFault &fault) { return fault.kind.endsWith(QLatin1String("-freeze")); }

// The line ran while a fault was under way or its servers settled.
bool DuringAFault(const TSoakLine &line, const TSoakFaults &faults) {
  for (const TSoakFault &fault : faults.faults)
    if (line.start < fault.end.addSecs(kSettleSeconds) && line.end > fault.start) return true;
  return false;
}

void CheckBounds(const TSoakRun &run, QStringList &violations) {
  const TWaitBounds waits = TDeploymentSettings::Current().screenWaits;
  for (const TSoakLine &line : run.journals.lines) {
    const qint64 bound = OperationBoundMs(line.kind, waits);
    const qint64 ran = line.start.msecsTo(line.end);
    // A bound of 0 marks a kind without one, which is never reported.
    if (bound > 0 && ran > bound)
      violations.append(QStringLiteral("%1: %2 ran %3 s, over its bound of %4 s")
                            .arg(line.source, line.kind)
                            .arg(double(ran) / 1000, 0, 'f', 1)
                            .arg(double(bound) / 1000, 0, 'f', 1));
  }
}

// After each freeze, each terminal's first operation that started once the
// server went on and settled, with no other fault under way, worked.
void CheckFreezeRecovery(const TSoakRun &run, QStringList &violations) {
  for (const TSoakFault &freeze : run.faults.faults) {
    if (!IsFreeze(freeze)) continue;
    const QDateTime settled = freeze.end.addSecs(kSettleSeconds);
    // The terminals come from run.exits; one that wrote lines but has no exit entry is not looked
    // at here.
    for (const QString &terminal : run.exits.keys()) {
      const TSoakLine *first = nullptr;
      for (const TSoakLine &line : run.journals.lines)
        if (line.terminal == terminal && line.start >= settled &&
            !DuringAFault(line, run.faults) && (!first || line.start < first->start))
          first = &line;
      if (!first)
        violations.append(QStringLiteral("%1: no operation after the %2 ending %3")
                              .arg(terminal, freeze.kind, freeze.end.toString(Qt::ISODate)));
      else if (!WorkedOn(*first))
        violations.append(QStringLiteral("%1: failed after the %2 ending %3: %4")
                              .arg(first->source, freeze.kind, freeze.end.toString(Qt::ISODate),
                                   first->message));
    }
  }
}

void CheckExits(const TSoakRun &run, QStringList &violations) {
  for (auto it = run.exits.cbegin(); it != run.exits.cend(); ++it)
    if (it.value() != 0)
      violations.append(
          QStringLiteral("%1 ended with code %2 (crash or hang)").arg(it.key()).arg(it.value()));
}

// After the last fault: per terminal the operations started once the
// servers had settled.
void CheckRecovery(const TSoakRun &run, const QDateTime &lastFault, TFindings &findings) {
  const QDateTime settled = lastFault.addSecs(kSettleSeconds);
  QMap<QString, int> after;
  // Seeded with zero, so a terminal with no line after the fault is reported.
  for (const QString &terminal : run.exits.keys()) after[terminal] = 0;
  for (const TSoakLine &line : run.journals.lines) {
    // A line that started before settling is not judged, even when it ended later.
    if (line.start < settled) continue;
    ++after[line.terminal];
    if (!WorkedOn(line))
      findings.violations.append(
          QStringLiteral("%1: failed after the last fault: %2").arg(line.source, line.message));
  }
  for (auto it = after.cbegin(); it != after.cend(); ++it)
    if (it.value() == 0)
      findings.violations.append(
          QStringLiteral("%1: no operation after the last fault").arg(it.key()));
  findings.counts.append(QStringLiteral("operations after the last fault: %1")
                             .arg(std::accumulate(after.cbegin(), after.cend(), 0)));
}

}  // namespace

TFindings TTerminals::Check(const TSoakRun &run) const {
  TFindings findings;
  CheckExits(run, findings.violations);
  if (!run.faults.missing.isEmpty())
    findings.violations.append(QStringLiteral("%1: cannot be read").arg(run.faults.missing));
  for (const QString &source : run.faults.unreadable)
    findings.violations.append(QStringLiteral("%1: not a fault line").arg(source));
  CheckBounds(run, findings.violations);
  CheckFreezeRecovery(run, findings.violations);
  const QDateTime lastFault = LastFaultEnd(run.faults);
  if (lastFault.isValid()) CheckRecovery(run, lastFault, findings);
  return findings;
}
