// korvane-cli: read-outs of the production data as JSON on standard output.
//   korvane-cli cards [--filter TEXT]   batch numbers in list order
//   korvane-cli card BATCH              one card with yarns and parameters
//   korvane-cli flag-conflicts          conflicting flag labels with their yarns
//   korvane-cli update-keygen --out DIR a key pair for signed program uploads
//   plan commands (cli/plancommands.h), stats (cli/statscommand.h) and the
//   database commands db-status, db-upgrade, db-init (cli/schemacommands.h)
// Failures go to standard error with exit code 1; usage errors exit with 2.
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QJsonDocument>
#include <algorithm>
#include <cstdio>
#include <memory>

#include "cards/techcards.h"
#include "cli/cardjson.h"
#include "cli/plancommands.h"
#include "cli/schemacommands.h"
#include "cli/statscommand.h"
#include "cli/stdoutmode.h"
#include "core/identity.h"
#include "data/sqlerror.h"
#include "data/updatekeys.h"

namespace {

const QString kDescription = QStringLiteral(
    "Korvane production data as JSON.\n"
    "Commands:\n"
    "  cards [--filter TEXT]  batch numbers of all tech cards, in list order\n"
    "  card BATCH             one tech card: header, yarns, parameters\n"
    "  flag-conflicts         conflicting flag labels with their yarns\n"
    "  update-keygen --out DIR  a key pair for signed program uploads: DIR/update-secret.key\n"
    "                         (mode 0600, keep it off the terminals) and DIR/update-public.key");
const QString kNoSuchCard = QStringLiteral("no tech card with batch number %1");

void print(const QJsonDocument &document) {
  const QByteArray text = document.toJson(QJsonDocument::Indented);
  std::fwrite(text.constData(), 1, size_t(text.size()), stdout);
}

int fail(const QString &message, int code) {
  std::fprintf(stderr, "korvane-cli: %s\n", message.toLocal8Bit().constData());
  return code;
}

int listCards(const QString &filter) {
  TTechCards &cards = TechCards();
  cards.LoadAll();
  TStringList<TTechCard *> lines;
  cards.ListBatchNums(lines, filter);
  print(QJsonDocument(QJsonArray::fromStringList(lines.Texts())));
  return 0;
}

int showCard(const QString &batchNum) {
  const TTechCard *card = TechCards().FindByBatchNum(batchNum);
  if (!card) return fail(kNoSuchCard.arg(batchNum), 1);
  print(QJsonDocument(CardToJson(*card)));
  return 0;
}

int flagConflicts() {
  TTechCards &cards = TechCards();
  cards.LoadAll();
  print(QJsonDocument(ConflictsToJson(cards)));
  return 0;
}

// Prints the public key (the terminals' [Update] PublicKey); the secret one
// stays in its file.
int updateKeygen(const QString &dir) {
  if (dir.isEmpty()) return fail(QStringLiteral("update-keygen needs --out DIR"), 2);
  const QString publicKey = GenerateUpdateKeyFiles(dir);
  std::printf("%s\n", qPrintable(publicKey));
  return 0;
}

// print-plan lays out text with fonts, which needs a QGuiApplication; without
// a display (X11 or Wayland) it runs on the offscreen platform. Windows
// always has its own.
std::unique_ptr<QCoreApplication> MakeApplication(int &argc, char *argv[]) {
  const bool printing = std::any_of(
      argv + 1, argv + argc, [](const char *arg) { return qstrcmp(arg, "print-plan") == 0; });
  if (!printing) return std::make_unique<QCoreApplication>(argc, argv);
#ifndef Q_OS_WIN
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY") &&
      qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
#endif
  return std::make_unique<QGuiApplication>(argc, argv);
}

}  // namespace

int main(int argc, char *argv[]) {
  const std::unique_ptr<QCoreApplication> application = MakeApplication(argc, argv);
  QCoreApplication &app = *application;
  UseBinaryStandardOutput();
  InitIdentity();
  QCommandLineParser parser;
  parser.setApplicationDescription(kDescription);
  parser.addHelpOption();
  parser.addOption({"filter", "cards: only batch numbers containing TEXT.", "TEXT"});
  parser.addOption({"out", "update-keygen: the folder that receives the key files.", "DIR"});
  AddPlanOptions(parser);
  AddStatsOptions(parser);
  AddSchemaOptions(parser);
  parser.addPositionalArgument("command", "cards, card or flag-conflicts");
  parser.addPositionalArgument("batch", "card: the batch number", "[BATCH]");
  // A wrong command line exits with 2 like every other usage error (process()
  // would exit with 1).
  if (!parser.parse(app.arguments())) {
    std::fprintf(stderr, "korvane-cli: %s\n", parser.errorText().toLocal8Bit().constData());
    std::fputs(qPrintable(parser.helpText()), stderr);
    return 2;
  }
  if (parser.isSet(QStringLiteral("help"))) parser.showHelp(0);

  const QStringList args = parser.positionalArguments();
  const QString command = args.value(0);
  try {
    if (command == "cards" && args.size() == 1) return listCards(parser.value("filter"));
    if (command == "card" && args.size() == 2) return showCard(args[1]);
    if (command == "flag-conflicts" && args.size() == 1) return flagConflicts();
    if (command == "update-keygen" && args.size() == 1) return updateKeygen(parser.value("out"));
    if (IsPlanCommand(command) && args.size() == 1) return RunPlanCommand(command, parser);
    if (command == "stats" && args.size() == 1) return RunStatsCommand(parser);
    if (IsSchemaCommand(command) && args.size() == 1) return RunSchemaCommand(command, parser);
  } catch (const EKorvaneError &e) {
    return fail(e.Message(), 1);
  } catch (const std::exception &e) {
    return fail(QString::fromLocal8Bit(e.what()), 1);
  }
  std::fputs(qPrintable(parser.helpText()), stderr);
  return 2;
}
