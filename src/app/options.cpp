/*
 * Turns the command-line arguments into TAppOptions, one flag per known option name.
 */
#include "app/options.h"

namespace {
const QString DelayOption = QStringLiteral("delay");
const QString FullScreenOption = QStringLiteral("full-screen");
const QString AdminOption = QStringLiteral("admin");
const QString SkipUpgradeOption = QStringLiteral("skip-upgrade");
}  // namespace

bool HasOption(const QStringList &arguments, const QString &name) {
  // Starts at index 1 to skip the program name; an empty list or one holding only the program
  // yields false.
  for (qsizetype i = 1; i < arguments.size(); ++i) {
    const QString &argument = arguments.at(i);
    // An exact match with one or two leading minus signs; any other spelling or a trailing value
    // does not count.
    if (argument == QLatin1Char('-') + name || argument == QStringLiteral("--") + name) return true;
  }
  return false;
}

TAppOptions ParseOptions(const QStringList &arguments) {
  TAppOptions options;
  options.Delay = HasOption(arguments, DelayOption);
  options.FullScreen = HasOption(arguments, FullScreenOption);
  options.Admin = HasOption(arguments, AdminOption);
  options.SkipUpgrade = HasOption(arguments, SkipUpgradeOption);
  return options;
}
