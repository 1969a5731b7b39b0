#pragma once
// The program's command-line options. Each is present or absent, written
// with two leading minus signs ("--full-screen") or one ("-full-screen");
// names compare case-sensitively.
#include <QStringList>

struct TAppOptions {
  bool Delay = false;        // "delay": wait 10 s before the main window is made
  bool FullScreen = false;   // "full-screen": kiosk mode with the 关机 button
  bool Admin = false;        // "admin": program upload and download buttons
  bool SkipUpgrade = false;  // "skip-upgrade": no update check at start
};

bool HasOption(const QStringList &arguments, const QString &name);
// arguments as QCoreApplication::arguments() gives them (the first is the program).
TAppOptions ParseOptions(const QStringList &arguments);
