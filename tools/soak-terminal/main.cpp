// soak-terminal: one headless shop-floor terminal for soak runs. It repeats a
// seeded mix of the shop's work on the deployment's databases and ERP web
// service (korvane.ini or KORVANE_* variables, as korvane-cli) and appends
// one JSON line per operation to its journal. Exit 0 after the bounded run,
// 2 for a wrong command line, 1 when the journal cannot be opened.
#include <QGuiApplication>
#include <cstdio>

#include "core/identity.h"
#include "soak-terminal/journal.h"
#include "soak-terminal/soakloop.h"
#include "soak-terminal/soakoperations.h"
#include "soak-terminal/soakoptions.h"

namespace {

int Fail(const QString &message, int code) {
  std::fprintf(stderr, "soak-terminal: %s\n", message.toLocal8Bit().constData());
  return code;
}

// QPrinter and the sheets' fonts need a QGuiApplication; without a display
// it runs on the offscreen platform.
void UseOffscreenWithoutDisplay() {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY") &&
      qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
}

// The data folder follows HOME; a terminal of its own gets a home of its own
// before anything asks for the folder.
void UseHome(const QString &home) {
  if (home.isEmpty()) return;
  qputenv("HOME", home.toLocal8Bit());
  qunsetenv("XDG_DATA_HOME");
}

}  // namespace

int main(int argc, char *argv[]) {
  QStringList arguments;
  for (int i = 1; i < argc; ++i) arguments.append(QString::fromLocal8Bit(argv[i]));
  TSoakOptions options;
  QString error;
  if (!ParseSoakOptions(arguments, &options, &error))
    return Fail(error + QStringLiteral("\n") + SoakUsage(), 2);
  UseHome(options.home);
  UseOffscreenWithoutDisplay();
  QGuiApplication app(argc, argv);
  InitIdentity();
  InstallHeadlessSession(options.name);
  TJournal journal(options.journal, options.name);
  if (!journal.Open()) return Fail(journal.ErrorText(), 1);
  TSoakLoop(options, journal).Run();
  return 0;
}
