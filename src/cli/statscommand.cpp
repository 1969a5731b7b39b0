/*
 * Runs the stats command: it parses the month, loads the machines, fills a TNylonTubeStats for
 * that month and filter, and turns its columns, rows and total into one TOutput printed as JSON or
 * CSV. The JSON keeps each column's kind and, for day columns, the date and whether it lies in the
 * month. The CSV keeps only the headers and the touched cells, with the total as its last row.
 */
#include "cli/statscommand.h"

#include <QCommandLineParser>
#include <QJsonArray>
#include <cstdio>

#include "cli/tableoutput.h"
#include "production/machines.h"
#include "production/nylontubestats.h"

namespace {

const QString kHelp = QStringLiteral(
    "\n  stats --month YYYY-MM [--filter T] [--csv]\n"
    "                         tubes needed per tube kind, day, week and month");
const QString kBadMonth = QStringLiteral("stats needs --month YYYY-MM");

// The four kinds all return inside the switch; the empty return covers any other value.
QString KindName(TStatsColumnKind kind) {
  switch (kind) {
    case TStatsColumnKind::Label:
      return QStringLiteral("label");
    case TStatsColumnKind::Day:
      return QStringLiteral("day");
    case TStatsColumnKind::Week:
      return QStringLiteral("week");
    case TStatsColumnKind::Month:
      return QStringLiteral("month");
  }
  return {};
}

QJsonObject ColumnJson(const TStatsColumn &column) {
  QJsonObject json{{"kind", KindName(column.Kind)}, {"header", column.Header}};
  if (column.Kind == TStatsColumnKind::Day) {
    json.insert("date", column.Day.toString(Qt::ISODate));
    json.insert("in_month", column.InMonth);
  }
  return json;
}

// values and texts: one entry per column after the label column.
QJsonObject RowJson(const TStatsRow &row) {
  QJsonArray values;
  QJsonArray texts;
  // Index 0 is the label column, so the values start at 1; a row without values gives empty
  // arrays.
  for (size_t c = 1; c < row.Values.size(); ++c) {
    values.append(row.Values[c]);
    texts.append(row.Text(int(c)));
  }
  return {{"label", row.Label}, {"values", values}, {"texts", texts}};
}

// CSV: headers on one line each; numbers without separators, untouched
// cells blank.
QStringList RowCsv(const TStatsRow &row) {
  QStringList fields{row.Label};
  for (size_t c = 1; c < row.Values.size(); ++c)
    fields.append(row.Touched[c] ? QString::number(row.Values[c]) : QString());
  return fields;
}

TOutput StatsOutput(const TNylonTubeStats &stats, const QString &filter) {
  TOutput out;
  QJsonArray columns;
  for (const TStatsColumn &column : stats.Columns()) {
    columns.append(ColumnJson(column));
    // A header may hold a CR LF for a two-line heading; a blank replaces it so each CSV header
    // stays on one line.
    out.csvHeader.append(
        QString(column.Header).replace(QStringLiteral("\r\n"), QStringLiteral(" ")));
  }
  QJsonArray rows;
  for (const TStatsRow &row : stats.Rows()) {
    rows.append(RowJson(row));
    out.csvRows.append(RowCsv(row));
  }
  out.csvRows.append(RowCsv(stats.Total()));
  out.json = {{"month", stats.Month().toString(QStringLiteral("yyyy-MM"))},
              {"filter", filter},
              {"title", stats.Title()},
              {"hint", stats.HintLine()},
              {"first_day", stats.D0().toString(Qt::ISODate)},
              {"end_day", stats.D1().toString(Qt::ISODate)},
              {"columns", columns},
              {"rows", rows},
              {"total", RowJson(stats.Total())}};
  return out;
}

}  // namespace

void AddStatsOptions(QCommandLineParser &parser) {
  parser.setApplicationDescription(parser.applicationDescription() + kHelp);
  parser.addOption({"month", "stats: the month.", "YYYY-MM"});
}

int RunStatsCommand(const QCommandLineParser &parser) {
  // Appending -01 forms an ISO date; anything other than YYYY-MM, such as 2024-13 or an empty
  // option, gives an invalid date and exit 2.
  const QDate month = QDate::fromString(parser.value("month") + QStringLiteral("-01"), Qt::ISODate);
  if (!month.isValid()) {
    std::fprintf(stderr, "korvane-cli: %s\n", kBadMonth.toLocal8Bit().constData());
    return 2;
  }
  const QString filter = parser.value("filter");
  BFMachines().Load();
  TNylonTubeStats stats(month);
  stats.Fill(filter);
  Print(StatsOutput(stats, filter), parser.isSet("csv"));
  return 0;
}
