/*
 * Writes a TOutput to standard output: either the JSON indented, or the header and the rows as CSV
 * fields joined by commas with CR LF after each row, encoded as UTF-8.
 */
#include "cli/tableoutput.h"

#include <QJsonDocument>
#include <algorithm>
#include <cstdio>

namespace {

void Write(const QByteArray &bytes) {
  std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
}

QString CsvField(const QString &text) {
  static const QString special = QStringLiteral(",\"\r\n");
  // Only a field with a comma, a quote, a CR or an LF is quoted, with inner quotes doubled: a"b
  // becomes "a""b".
  if (std::none_of(text.cbegin(), text.cend(), [](QChar c) { return special.contains(c); }))
    return text;
  QString quoted = text;
  quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
  return QLatin1Char('"') + quoted + QLatin1Char('"');
}

}  // namespace

void Print(const TOutput &output, bool csv) {
  if (!csv) return Write(QJsonDocument(output.json).toJson(QJsonDocument::Indented));
  QString text;
  for (const QStringList &row : QList<QStringList>{output.csvHeader} + output.csvRows) {
    QStringList fields;
    for (const QString &field : row) fields.append(CsvField(field));
    text += fields.join(QLatin1Char(',')) + QStringLiteral("\r\n");
  }
  Write(text.toUtf8());
}
