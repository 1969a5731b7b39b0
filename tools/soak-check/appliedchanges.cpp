/*
 * Checks, per soak terminal, that the changes recorded by the substitute ERP service and the
 * operation-log rows line up one to one. ReadChanges and ReadRows fill one TTerminal per terminal
 * name with entries in id order. Each entry carries a key of the form property=value. CountTold
 * adds how often the terminal showed its user a box about an unlogged change or a change with an
 * unknown result. CompareTerminal aligns the two key lists and reports leftovers, CheckGroups
 * reports operation-log groups with more than one row, and Check adds totals for the report.
 */
#include "soak-check/appliedchanges.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <vector>

#include "cards/techcard.h"
#include "data/dm.h"
#include "soak-check/changealignment.h"

namespace {

// The query is ordered by id, so the alignment sees the changes in the order they were recorded.
const QString kChanges = QStringLiteral(
    "select id, tech_id, p_name, params from ct_param_change where p_name like 'LT.soak(%' "
    "order by id");
const QString kRows = QStringLiteral(
    "select op_id, client, obj_name, obj_property, new_value from op_log "
    "where operator like 'soak(%' order by op_id");
const QString kCrowdedGroups = QStringLiteral(
    "select op_group_id, MIN(client), COUNT(*) from op_log where operator like 'soak(%' "
    "group by op_group_id having COUNT(*) > 1");
// ReadChanges cuts this prefix's length off the modifier to get the terminal name.
const QString kModifierStart = QStringLiteral("LT.soak(");

// The boxes that tell the user a change may be in the ERP but not in the
// operation log (the program's texts: the log row could not be written, the
// service's answer was lost and the card could not be read).

// The program's operation-log texts for the parameters the soak changes.
const QString kFlagProperty = QStringLiteral("锦纶铝管标识");
const QString kOutdatedProperty = QStringLiteral("停产标识");
// This maps the stored p_outdated values to the log's yes/no texts; any other value maps to
// itself.
const QMap<QString, QString> kOutdatedValues = {{QStringLiteral("1"), QStringLiteral("是")},
                                                {QStringLiteral("0"), QStringLiteral("否")}};

struct TEntry {
  qint64 id = 0;
  QString key;   // "<property>=<new value>", comparable across both tables
  QString what;  // for the report
};

struct TTerminal {
  std::vector<TEntry> changes;
  std::vector<TEntry> rows;
  // These count the boxes shown to the terminal's user. Together they allow that many changes to
  // have no log row.
  int unloggedTold = 0;
  int unknownTold = 0;
};

// A change's key in the operation log's terms; a change of any other shape
// keeps its raw text and so matches no row.
QString ChangeKey(const QString &params) {
  // Text that is not a JSON object yields an empty object of size 0, so the raw text is used.
  const QJsonObject members = QJsonDocument::fromJson(params.toUtf8()).object();
  if (members.size() != 1) return params;
  const QString name = members.begin().key();
  const QString value = members.begin().value().toString();
  // Example: {"p16":"红"} becomes kFlagProperty + "=红", the same key that an op_log row with that
  // property and new value builds. {"p_outdated":"1"} uses the mapped text 是.
  if (name == QLatin1String("p_outdated"))
    return kOutdatedProperty + QLatin1Char('=') + kOutdatedValues.value(value, value);
  if (name == QLatin1String("p16") || name == QLatin1String("p133"))
    return kFlagProperty + QLatin1Char('=') + value;
  return params;
}

void ReadChanges(QMap<QString, TTerminal> &terminals) {
  auto query = fmDM().NewErpQuery();
  query->SetSQL(kChanges);
  query->Open();
  for (; !query->Eof(); query->Next()) {
    const QString modifier = query->AsString(2);
    // Example: the modifier "LT.soak(T1)" loses its 8-character prefix and its closing
    // parenthesis, giving "T1", the name found in op_log's client column.
    const QString terminal = modifier.mid(kModifierStart.size()).chopped(1);
    const QString params = query->AsString(3);
    terminals[terminal].changes.push_back({query->AsInt(0), ChangeKey(params),
                                           QStringLiteral("change %1 (card %2, %3)")
                                               .arg(query->AsInt(0))
                                               .arg(query->AsInt(1))
                                               .arg(params)});
  }
  query->Close();
}

void ReadRows(QMap<QString, TTerminal> &terminals) {
  auto query = fmDM().NewAppQuery();
  query->SetSQL(kRows);
  query->Open();
  for (; !query->Eof(); query->Next()) {
    // Rows are grouped by client (column 1); obj_name appears only in the report text.
    const QString key = query->AsString(3) + QLatin1Char('=') + query->AsString(4);
    terminals[query->AsString(1)].rows.push_back({query->AsInt(0), key,
                                                  QStringLiteral("op_log row %1 (%2, %3)")
                                                      .arg(query->AsInt(0))
                                                      .arg(query->AsString(2), key)});
  }
  query->Close();
}

void CountTold(const TSoakRun &run, QMap<QString, TTerminal> &terminals) {
  for (const TSoakLine &line : run.journals.lines) {
    // Notes count for every line; the message counts only for lines that are not done.
    QStringList shown = line.touched.notes;
    if (!line.done) shown.append(line.message);
    for (const QString &text : shown) {
      // A text counts when it starts with the box's text, so any detail after it does not matter.
      if (text.startsWith(kChangeNotLoggedBox)) ++terminals[line.terminal].unloggedTold;
      if (text.startsWith(kChangeResultUnknownBox)) ++terminals[line.terminal].unknownTold;
    }
  }
}

QStringList Keys(const std::vector<TEntry> &entries) {
  QStringList keys;
  for (const TEntry &entry : entries) keys.append(entry.key);
  return keys;
}

void CompareTerminal(const QString &name, const TTerminal &terminal, QStringList &violations) {
  const TAlignment alignment = AlignSequences(Keys(terminal.changes), Keys(terminal.rows));
  const int told = terminal.unloggedTold + terminal.unknownTold;
  // Once leftover changes outnumber the boxes shown, every leftover is listed, not only the
  // excess. 3 leftovers with 2 boxes give 3 violations; 2 leftovers with 2 boxes give none.
  if (qsizetype(alignment.unmatchedLeft.size()) > told)
    for (qsizetype index : alignment.unmatchedLeft)
      violations.append(
          QStringLiteral("%1: %2 applied, not in the operation log (%3 told of in all)")
              .arg(name, terminal.changes[size_t(index)].what)
              .arg(told));
  // A leftover row is always reported, since no box excuses a log row without a change.
  for (qsizetype index : alignment.unmatchedRight)
    violations.append(QStringLiteral("%1: %2 has no applied change")
                          .arg(name, terminal.rows[size_t(index)].what));
}

void CheckGroups(QStringList &violations) {
  auto query = fmDM().NewAppQuery();
  query->SetSQL(kCrowdedGroups);
  query->Open();
  // MIN(client) names the group's terminal, so a group holding rows of several terminals is listed
  // under the smallest name.
  for (; !query->Eof(); query->Next())
    violations.append(QStringLiteral("%1: op_log group %2 holds %3 rows, one press saves one")
                          .arg(query->AsString(1))
                          .arg(query->AsInt(0))
                          .arg(query->AsInt(2)));
  query->Close();
}

}  // namespace

TFindings TAppliedChanges::Check(const TSoakRun &run) const {
  QMap<QString, TTerminal> terminals;
  ReadChanges(terminals);
  ReadRows(terminals);
  CountTold(run, terminals);
  TFindings findings;
  qsizetype changes = 0, rows = 0;
  int unloggedTold = 0, unknownTold = 0;
  // QMap iterates in key order, so terminals are compared and reported in name order.
  for (auto it = terminals.cbegin(); it != terminals.cend(); ++it) {
    CompareTerminal(it.key(), it.value(), findings.violations);
    changes += qsizetype(it->changes.size());
    rows += qsizetype(it->rows.size());
    unloggedTold += it->unloggedTold;
    unknownTold += it->unknownTold;
  }
  CheckGroups(findings.violations);
  findings.counts = {QStringLiteral("applied: %1").arg(changes),
                     QStringLiteral("logged: %1").arg(rows),
                     QStringLiteral("unlogged, told: %1").arg(unloggedTold),
                     QStringLiteral("result unknown, told: %1").arg(unknownTold)};
  return findings;
}
