// soak-check: the invariants of a soak run, checked after it on the
// deployment's databases (korvane.ini or KORVANE_* variables, as
// korvane-cli), the terminals' journals and the print queue's job files.
//   soak-check --journals FILE... [--cups-spool DIR] [--faults FILE]
//              [--exits FILE]
// --faults: the fault log of scripts/soak; --exits: lines "terminal code"
// with each terminal's exit code. First the run's figures (operations,
// faults), then one line per invariant with its violation count and the
// first few violations, then "N passed, M failed". Exit 0 when none failed, 1 when
// one did or the databases cannot be read, 2 for a wrong command line.
#include <QCoreApplication>
#include <QFile>
#include <QMap>
#include <cstdio>
#include <memory>
#include <vector>

#include "core/identity.h"
#include "data/sqlerror.h"
#include "soak-check/appliedchanges.h"
#include "soak-check/attendancerecords.h"
#include "soak-check/donework.h"
#include "soak-check/flagconflicts.h"
#include "soak-check/mirrorversions.h"
#include "soak-check/printnumbers.h"
#include "soak-check/runtable.h"
#include "soak-check/terminals.h"

namespace {

const QString kUsage = QStringLiteral(
    "usage: soak-check --journals FILE... [--cups-spool DIR] [--faults FILE] [--exits FILE]");
const QStringList kSingleOptions = {QStringLiteral("--cups-spool"), QStringLiteral("--faults"),
                                    QStringLiteral("--exits")};
constexpr int kShownViolations = 5;

void Print(const QString &text) { std::printf("%s\n", text.toLocal8Bit().constData()); }

int Fail(const QString &message, int code) {
  std::fprintf(stderr, "soak-check: %s\n", message.toLocal8Bit().constData());
  return code;
}

struct TArguments {
  QStringList journals;
  QMap<QString, QString> single;  // option → its one value
};

// False when the command line is wrong.
bool ParseArguments(const QStringList &arguments, TArguments &parsed) {
  QString option;
  for (const QString &argument : arguments) {
    if (argument == QLatin1String("--journals") || kSingleOptions.contains(argument)) {
      option = argument;
    } else if (option == QLatin1String("--journals")) {
      parsed.journals.append(argument);
    } else if (kSingleOptions.contains(option) && !parsed.single.contains(option)) {
      parsed.single.insert(option, argument);
    } else {
      return false;
    }
  }
  return !parsed.journals.isEmpty();
}

// Lines "terminal code"; false when the file cannot be read.
bool ReadExits(const QString &file, QMap<QString, int> &exits) {
  QFile input(file);
  if (!input.open(QIODevice::ReadOnly)) return false;
  for (const QByteArray &line : input.readAll().split('\n')) {
    const QList<QByteArray> fields = line.simplified().split(' ');
    if (fields.size() == 2) exits.insert(QString::fromUtf8(fields[0]), fields[1].toInt());
  }
  return true;
}

std::vector<std::unique_ptr<TInvariant>> Invariants() {
  std::vector<std::unique_ptr<TInvariant>> invariants;
  invariants.push_back(std::make_unique<TPrintNumbers>());
  invariants.push_back(std::make_unique<TMirrorVersions>());
  invariants.push_back(std::make_unique<TAttendanceRecords>());
  invariants.push_back(std::make_unique<TDoneWork>());
  invariants.push_back(std::make_unique<TTerminals>());
  invariants.push_back(std::make_unique<TAppliedChanges>());
  invariants.push_back(std::make_unique<TFlagConflicts>());
  return invariants;
}

// Prints the invariant's line and its first violations; true when it holds.
bool Report(const TInvariant &invariant, const TFindings &findings) {
  const QStringList &violations = findings.violations;
  QString line = QStringLiteral("%1: %2 %3")
                     .arg(invariant.Name(), violations.isEmpty() ? "passed" : "FAILED")
                     .arg(violations.size());
  line += QStringLiteral(" violation(s)");
  if (!findings.counts.isEmpty()) line += QStringLiteral(" (%1)").arg(findings.counts.join(", "));
  Print(line);
  for (qsizetype i = 0; i < violations.size() && i < kShownViolations; ++i)
    Print(QStringLiteral("  ") + violations[i]);
  return violations.isEmpty();
}

}  // namespace

int main(int argc, char *argv[]) {
  QCoreApplication app(argc, argv);
  InitIdentity();
  TArguments arguments;
  if (!ParseArguments(app.arguments().mid(1), arguments)) return Fail(kUsage, 2);
  TSoakRun run;
  run.journals = ReadSoakJournals(arguments.journals);
  run.cupsSpool = arguments.single.value(QStringLiteral("--cups-spool"));
  if (arguments.single.contains(QStringLiteral("--faults")))
    run.faults = ReadSoakFaults(arguments.single.value(QStringLiteral("--faults")));
  const QString exits = arguments.single.value(QStringLiteral("--exits"));
  if (!exits.isEmpty() && !ReadExits(exits, run.exits)) return Fail(exits + ": cannot be read", 1);
  PrintRunTable(run);
  int passed = 0;
  int failed = 0;
  try {
    for (const auto &invariant : Invariants())
      ++(Report(*invariant, invariant->Check(run)) ? passed : failed);
  } catch (const EKorvaneError &e) {
    return Fail(e.Message(), 1);
  }
  Print(QStringLiteral("%1 passed, %2 failed").arg(passed).arg(failed));
  return failed == 0 ? 0 : 1;
}
