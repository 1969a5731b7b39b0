/*
 * Reads the fault log, one JSON object a line, into TSoakFaults and finds the latest fault end;
 * blank lines are passed over, and a line without a kind or a valid start and end is listed as
 * file:line in unreadable.
 */
#include "soak-check/soakfaults.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

TSoakFaults ReadSoakFaults(const QString &file) {
  TSoakFaults read;
  QFile input(file);
  if (!input.open(QIODevice::ReadOnly)) {
    // No fault happened yet when the run was shorter than the first one.
    if (input.exists()) read.missing = file;
    return read;
  }
  const QList<QByteArray> texts = input.readAll().split('\n');
  for (qsizetype n = 0; n < texts.size(); ++n) {
    if (texts[n].trimmed().isEmpty()) continue;
    // A line that is no JSON object gives an empty object, so it fails the kind test below and is
    // listed as unreadable.
    const QJsonObject line = QJsonDocument::fromJson(texts[n]).object();
    TSoakFault fault{line["kind"].toString(),
                     QDateTime::fromString(line["start"].toString(), Qt::ISODateWithMs),
                     QDateTime::fromString(line["end"].toString(), Qt::ISODateWithMs),
                     line["detail"].toString()};
    if (fault.kind.isEmpty() || !fault.start.isValid() || !fault.end.isValid())
      read.unreadable.append(QStringLiteral("%1:%2").arg(file).arg(n + 1));
    else
      read.faults.push_back(fault);
  }
  return read;
}

QDateTime LastFaultEnd(const TSoakFaults &faults) {
  QDateTime last;
  for (const TSoakFault &fault : faults.faults)
    if (!last.isValid() || fault.end > last) last = fault.end;
  return last;
}
