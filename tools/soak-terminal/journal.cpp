#include "soak-terminal/journal.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

QString Stamp(const QDateTime &time) { return time.toUTC().toString(Qt::ISODateWithMs); }

void InsertTouched(QJsonObject &line, const TTouched &touched) {
  if (touched.date.isValid()) line.insert("date", touched.date.toString(Qt::ISODate));
  if (touched.version) line.insert("version", *touched.version);
  if (touched.printNum) line.insert("print_num", *touched.printNum);
  if (touched.cardId) line.insert("card_id", *touched.cardId);
  if (!touched.jobName.isEmpty()) line.insert("job_name", touched.jobName);
  if (!touched.notes.isEmpty()) line.insert("notes", QJsonArray::fromStringList(touched.notes));
}

TTouched TouchedOf(const QJsonObject &line) {
  TTouched touched;
  touched.date = QDate::fromString(line["date"].toString(), Qt::ISODate);
  if (line.contains("version")) touched.version = line["version"].toInt();
  if (line.contains("print_num")) touched.printNum = line["print_num"].toInt();
  if (line.contains("card_id")) touched.cardId = line["card_id"].toInt();
  touched.jobName = line["job_name"].toString();
  for (const QJsonValue &note : line["notes"].toArray()) touched.notes.append(note.toString());
  return touched;
}

QDateTime TimeOf(const QJsonValue &value) {
  return QDateTime::fromString(value.toString(), Qt::ISODateWithMs);
}

}  // namespace

QByteArray JournalLine(const TJournalEntry &entry, const QString &terminal) {
  QJsonObject line{{"kind", entry.kind},       {"start", Stamp(entry.start)},
                   {"end", Stamp(entry.end)},  {"outcome", entry.done ? "done" : "failed"},
                   {"message", entry.message}, {"terminal", terminal}};
  InsertTouched(line, entry.touched);
  return QJsonDocument(line).toJson(QJsonDocument::Compact);
}

std::optional<TJournalEntry> ParseJournalLine(const QByteArray &text, QString *terminal) {
  const QJsonDocument document = QJsonDocument::fromJson(text);
  if (!document.isObject()) return std::nullopt;
  const QJsonObject line = document.object();
  TJournalEntry entry;
  entry.kind = line["kind"].toString();
  entry.start = TimeOf(line["start"]);
  entry.end = TimeOf(line["end"]);
  entry.done = line["outcome"].toString() == QLatin1String("done");
  entry.message = line["message"].toString();
  entry.touched = TouchedOf(line);
  *terminal = line["terminal"].toString();
  return entry;
}

TJournal::TJournal(const QString &fileName, const QString &terminal)
    : m_file(fileName), m_terminal(terminal) {}

bool TJournal::Open() { return m_file.open(QIODevice::WriteOnly | QIODevice::Append); }

void TJournal::Append(const TJournalEntry &entry) {
  m_file.write(JournalLine(entry, m_terminal) + '\n');
  m_file.flush();
}
