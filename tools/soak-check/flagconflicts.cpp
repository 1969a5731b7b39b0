/*
 * Collects the terminals named in the journals and reads their flag and stop-mark operation-log
 * rows in log order. It replays those rows over the fully loaded tech cards with TFlagHistory.
 * Each conflict event made by two terminals is reported as a violation. All events, those made
 * otherwise, and rows whose yarn or card is unknown are counted.
 */
#include "soak-check/flagconflicts.h"

#include <QSet>

#include "cards/techcards.h"
#include "data/dm.h"
#include "soak-check/flaghistory.h"

namespace {

// The terminals' flag and stop-mark changes in the order they were logged.
const QString kRows = QStringLiteral(
    "select op_id, client, obj_property, obj_name, old_value, new_value from op_log "
    "where obj_property in ('锦纶铝管标识', '停产标识') and client in (%1) order by op_id");

std::vector<TFlagLogRow> ReadRows(const QSet<QString> &terminals) {
  // SQL does not allow an empty IN list, so having no terminals means no query and no rows.
  if (terminals.isEmpty()) return {};
  QStringList names;
  // Builds the placeholders :t0, :t1, … for the IN list; the loop below binds them in the set's
  // iteration order, and any order works because the list only tests membership.
  for (int i = 0; i < terminals.size(); ++i) names.append(QStringLiteral(":t%1").arg(i));
  auto query = fmDM().NewAppQuery();
  query->SetSQL(kRows.arg(names.join(QStringLiteral(", "))));
  int i = 0;
  for (const QString &terminal : terminals)
    query->SetText(QStringLiteral("t%1").arg(i++).toLatin1().constData(), terminal);
  query->Open();
  std::vector<TFlagLogRow> rows;
  for (; !query->Eof(); query->Next())
    rows.push_back({query->AsInt(0), query->AsString(1), query->AsString(2), query->AsString(3),
                    query->AsString(4), query->AsString(5)});
  query->Close();
  return rows;
}

QString Describe(const TFlagConflictEvent &event) {
  auto given = [](const QString &terminal) {
    // An empty terminal means the flag was not given by a row of the run.
    return terminal.isEmpty() ? QStringLiteral("before the run") : terminal;
  };
  return QStringLiteral("%1 at op_log %2: %3 (%4) and %5 (%6)")
      .arg(event.label)
      .arg(event.rowId)
      .arg(event.yarn, given(event.terminal), event.otherYarn, given(event.otherTerminal));
}

}  // namespace

TFindings TFlagConflicts::Check(const TSoakRun &run) const {
  QSet<QString> terminals;
  for (const TSoakLine &line : run.journals.lines)
    if (!line.terminal.isEmpty()) terminals.insert(line.terminal);
  TTechCards &cards = TechCards();
  cards.LoadAll();
  TFlagHistory history(cards);
  const std::vector<TFlagConflictEvent> events = history.Replay(ReadRows(terminals));

  TFindings findings;
  int otherwise = 0;
  for (const TFlagConflictEvent &event : events) {
    if (event.byTwoTerminals)
      findings.violations.append(Describe(event));
    else
      ++otherwise;
  }
  // This total includes the violations listed above.
  findings.counts.append(QStringLiteral("labels made conflicting: %1").arg(events.size()));
  findings.counts.append(QStringLiteral("otherwise than by two terminals: %1").arg(otherwise));
  if (history.UnknownRows() > 0)
    findings.counts.append(QStringLiteral("rows of unknown yarns: %1").arg(history.UnknownRows()));
  return findings;
}
