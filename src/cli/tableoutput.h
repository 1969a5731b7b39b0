#pragma once
// The output of korvane-cli's table commands: one JSON document, or a CSV
// table (header row, CRLF line ends, RFC 4180 quoting, UTF-8).
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

struct TOutput {
  QJsonObject json;
  QStringList csvHeader;
  QList<QStringList> csvRows;
};

// Writes the output to standard output: the CSV table when csv, else the
// JSON document.
void Print(const TOutput &output, bool csv);
