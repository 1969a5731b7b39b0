#include "soak-check/terminals.h"

#include <QMap>
#include <numeric>

#include "cards/flaglabelguard.h"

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
  for (const QString &terminal : run.exits.keys()) after[terminal] = 0;
  for (const TSoakLine &line : run.journals.lines) {
    if (line.start < settled) continue;
    ++after[line.terminal];
    if (!line.done && !line.skipped && !Refusal(line.message))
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
  const QDateTime lastFault = LastFaultEnd(run.faults);
  if (lastFault.isValid()) CheckRecovery(run, lastFault, findings);
  return findings;
}
