#pragma once
// The faults a soak run injected, as scripts/soak logs them: one JSON object
// a line with "kind", "start", "end" (ISO 8601 UTC with ms) and "detail".
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <vector>

struct TSoakFault {
  QString kind;
  QDateTime start;
  QDateTime end;  // the server is up again
  QString detail;
};

struct TSoakFaults {
  std::vector<TSoakFault> faults;
  QStringList unreadable;  // "file:line" of lines that are no fault
  QString missing;         // the file, when it cannot be read
};

TSoakFaults ReadSoakFaults(const QString &file);
// The end of the last fault; invalid when there was none.
QDateTime LastFaultEnd(const TSoakFaults &faults);
