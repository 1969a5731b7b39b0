#pragma once
// The command line of soak-terminal. Every run is bounded: by a number of
// operations or by a number of seconds.
#include <QDate>
#include <QString>
#include <QStringList>

struct TSoakOptions {
  quint32 seed = 0;
  int operations = 0;  // > 0: stop after that many operations
  int seconds = 0;     // > 0: stop when that many seconds have passed
  QString journal;     // the JSON-lines file the operations are appended to
  QString name;        // the computer's name; also the prefix of the print jobs
  QString home;        // when set, the terminal's own data folder lives under it
  int thinkMinMs = 1000;
  int thinkMaxMs = 5000;
  QDate firstDate;  // the plan dates are firstDate … firstDate + dates - 1
  int dates = 14;
  QString workshop;  // the winding workshop of the head counts
  QString filter;    // the department filter of the plans and statistics
  QString printer;   // the CUPS queue of the plan prints
};

// Parses arguments (argv without the program's name); on a wrong command
// line returns false with the reason in *error.
bool ParseSoakOptions(const QStringList &arguments, TSoakOptions *options, QString *error);
QString SoakUsage();
