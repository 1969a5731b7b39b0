#pragma once
// The terminals' journals as the checker reads them (the line format is
// soak-terminal/journal.h). A line that is not a JSON object is kept as
// unreadable: a killed terminal leaves whole lines, so one is a fault.
#include <QString>
#include <QStringList>
#include <vector>

#include "soak-terminal/journal.h"

// A journal line with where it stands and whose terminal wrote it.
struct TSoakLine : TJournalEntry {
  QString source;  // "file:line", for the reports
  QString terminal;
};

struct TSoakJournals {
  std::vector<TSoakLine> lines;
  QStringList unreadable;  // "file:line" of lines that are no JSON object
  QStringList missing;     // files that cannot be read
};

TSoakJournals ReadSoakJournals(const QStringList &files);
