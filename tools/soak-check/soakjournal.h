#pragma once
// The terminals' journals as the checker reads them (the line format is
// soak-terminal/journal.h). A line that is not a JSON object is kept as
// unreadable: a killed terminal leaves whole lines, so one is a fault.
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

struct TSoakLine {
  QString source;  // "file:line", for the reports
  QString kind;
  QString terminal;
  QDateTime start;
  QDateTime end;
  bool done = false;
  QString message;
  QDate date;
  std::optional<int> version;
  std::optional<int> printNum;
  QString jobName;
};

struct TSoakJournals {
  std::vector<TSoakLine> lines;
  QStringList unreadable;  // "file:line" of lines that are no JSON object
  QStringList missing;     // files that cannot be read
};

TSoakJournals ReadSoakJournals(const QStringList &files);
