/*
 * Turns the argument list into TSoakOptions with QCommandLineParser. AddOptions declares the
 * options, each taking a value. ParseSoakOptions fills every field from the parser or its default
 * first, then checks them in a fixed order and reports only the first problem found. When it
 * returns false, some fields may already be written.
 */
#include "soak-terminal/soakoptions.h"

#include <QCommandLineParser>

#include "soak-terminal/journal.h"

namespace {

// The demo generator's departments.
const QString kDefaultFilter = QStringLiteral("总部");

void AddOptions(QCommandLineParser &parser) {
  parser.addOptions({
      {"seed", "The seed of the operation mix and the think times.", "S"},
      {"operations", "Stop after N operations.", "N"},
      {"seconds", "Stop after T seconds.", "T"},
      {"journal", "The journal file (JSON lines, appended).", "FILE"},
      {"name", "The terminal's computer name.", "COMPUTER"},
      {"home", "The terminal's own home folder (its data folder lies under it).", "DIR"},
      {"think-ms", "Think time between operations, default 1000,5000.", "MIN,MAX"},
      {"first-date", "The first plan date, default today.", "YYYY-MM-DD"},
      {"dates", "The number of plan dates, default 14.", "N"},
      {"workshop", "The winding workshop of the head counts.", "TEXT"},
      {"filter", "The department filter.", "TEXT"},
      {"printer", "The CUPS queue of the plan prints, default $KORVANE_TEST_PRINTER.", "NAME"},
  });
}

// For "200,800" this gives 200 and 800 and true; "800,200", "-1,5" and "5" all fail. The fields
// are written even when the check fails, but a false result ends the parse.
bool ParseThink(const QString &text, TSoakOptions *options) {
  const QStringList parts = text.split(QLatin1Char(','));
  bool minOk = false, maxOk = false;
  if (parts.size() != 2) return false;
  options->thinkMinMs = parts[0].toInt(&minOk);
  options->thinkMaxMs = parts[1].toInt(&maxOk);
  return minOk && maxOk && options->thinkMinMs >= 0 && options->thinkMinMs <= options->thinkMaxMs;
}

// A positive whole number, or 0 when the option is absent.
bool ParseCount(const QCommandLineParser &parser, const QString &name, int *count) {
  // An absent option leaves *count as it was, so the struct default stays: 0 for operations and
  // seconds, 14 for dates.
  if (!parser.isSet(name)) return true;
  bool ok = false;
  *count = parser.value(name).toInt(&ok);
  // Zero, a negative number or text that is not a number is refused.
  return ok && *count > 0;
}

}  // namespace

QString SoakUsage() {
  return QStringLiteral(
      "soak-terminal --seed S (--operations N | --seconds T) --journal FILE --name COMPUTER\n"
      "              [--think-ms MIN,MAX] [--first-date D] [--dates N] [--home DIR]\n"
      "              [--workshop W] [--filter F] [--printer QUEUE]\n");
}

bool ParseSoakOptions(const QStringList &arguments, TSoakOptions *options, QString *error) {
  QCommandLineParser parser;
  AddOptions(parser);
  // QCommandLineParser takes the first entry as the program's name, and arguments come without it,
  // so one is put in front.
  if (!parser.parse(QStringList{QStringLiteral("soak-terminal")} + arguments)) {
    *error = parser.errorText();
    return false;
  }
  bool seedOk = false;
  // A missing --seed gives an empty value, which toUInt rejects, so the seed is in effect
  // required.
  options->seed = parser.value("seed").toUInt(&seedOk);
  options->journal = parser.value("journal");
  options->name = parser.value("name");
  options->home = parser.value("home");
  options->workshop = parser.isSet("workshop") ? parser.value("workshop") : kSoakWorkshop;
  options->filter = parser.isSet("filter") ? parser.value("filter") : kDefaultFilter;
  options->printer = parser.isSet("printer") ? parser.value("printer")
                                             : qEnvironmentVariable("KORVANE_TEST_PRINTER");
  // A date string that does not parse gives an invalid QDate, which the checks below catch.
  options->firstDate = parser.isSet("first-date")
                           ? QDate::fromString(parser.value("first-date"), Qt::ISODate)
                           : QDate::currentDate();
  // The equality refuses both bounds given and neither given: with --operations 50 alone, true
  // differs from false and the run is bounded by count.
  if (!seedOk)
    *error = QStringLiteral("--seed needs a whole number");
  else if (!ParseCount(parser, "operations", &options->operations) ||
           !ParseCount(parser, "seconds", &options->seconds) ||
           (options->operations > 0) == (options->seconds > 0))
    *error = QStringLiteral("give one of --operations N or --seconds T (N, T > 0)");
  else if (options->journal.isEmpty() || options->name.isEmpty())
    *error = QStringLiteral("--journal and --name are needed");
  else if (parser.isSet("think-ms") && !ParseThink(parser.value("think-ms"), options))
    *error = QStringLiteral("--think-ms needs MIN,MAX in milliseconds");
  else if (!options->firstDate.isValid() || !ParseCount(parser, "dates", &options->dates))
    *error = QStringLiteral("--first-date needs YYYY-MM-DD and --dates a count");
  else
    return true;
  // Every error branch above ends here with *error set.
  return false;
}
