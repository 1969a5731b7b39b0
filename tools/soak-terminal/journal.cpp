/*
 * Writes and reads the journal lines. JournalLine builds one compact object from an entry and its
 * terminal, adding the touched ids only when they are set. ParseJournalLine reads the same keys
 * back, so the two must keep the same key names. TJournal writes one line per Append, after Open
 * has opened the file for appending.
 */
#include "soak-terminal/journal.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// Times are always written as UTC.
QString Stamp(const QDateTime &time) { return time.toUTC().toString(Qt::ISODateWithMs); }

void InsertTouched(QJsonObject &line, const TTouched &touched) {
  // An id is left out when unset or empty; version, print number and card id are tested for
  // presence, so a set 0 is still written.
  if (touched.date.isValid()) line.insert("date", touched.date.toString(Qt::ISODate));
  if (touched.version) line.insert("version", *touched.version);
  if (touched.printNum) line.insert("print_num", *touched.printNum);
  if (touched.cardId) line.insert("card_id", *touched.cardId);
  if (!touched.jobName.isEmpty()) line.insert("job_name", touched.jobName);
  if (!touched.leaders.isEmpty())
    line.insert("leaders", QJsonArray::fromStringList(touched.leaders));
  if (!touched.headCounts.isEmpty())
    line.insert("head_counts", QJsonArray::fromStringList(touched.headCounts));
  if (!touched.notes.isEmpty()) line.insert("notes", QJsonArray::fromStringList(touched.notes));
}

QStringList Texts(const QJsonValue &array) {
  QStringList texts;
  for (const QJsonValue &text : array.toArray()) texts.append(text.toString());
  return texts;
}

TTouched TouchedOf(const QJsonObject &line) {
  TTouched touched;
  touched.date = QDate::fromString(line["date"].toString(), Qt::ISODate);
  // Presence sets the optional, so a written 0 reads back as 0, not as unset.
  if (line.contains("version")) touched.version = line["version"].toInt();
  if (line.contains("print_num")) touched.printNum = line["print_num"].toInt();
  if (line.contains("card_id")) touched.cardId = line["card_id"].toInt();
  // Missing strings and arrays read as empty, just as they were left out when empty.
  touched.jobName = line["job_name"].toString();
  touched.leaders = Texts(line["leaders"]);
  touched.headCounts = Texts(line["head_counts"]);
  touched.notes = Texts(line["notes"]);
  return touched;
}

QString Outcome(const TJournalEntry &entry) {
  // done wins when both done and skipped are set.
  if (entry.done) return QStringLiteral("done");
  return entry.skipped ? QStringLiteral("skipped") : QStringLiteral("failed");
}

QDateTime TimeOf(const QJsonValue &value) {
  return QDateTime::fromString(value.toString(), Qt::ISODateWithMs);
}

}  // namespace

QByteArray JournalLine(const TJournalEntry &entry, const QString &terminal) {
  QJsonObject line{{"kind", entry.kind},       {"start", Stamp(entry.start)},
                   {"end", Stamp(entry.end)},  {"outcome", Outcome(entry)},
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
  // Any other outcome, a missing one included, reads back as failed.
  entry.done = line["outcome"].toString() == QLatin1String("done");
  entry.skipped = line["outcome"].toString() == QLatin1String("skipped");
  entry.message = line["message"].toString();
  entry.touched = TouchedOf(line);
  *terminal = line["terminal"].toString();
  return entry;
}

TJournal::TJournal(const QString &fileName, const QString &terminal)
    : m_file(fileName), m_terminal(terminal) {}

// Appending keeps the lines already in the file.
bool TJournal::Open() { return m_file.open(QIODevice::WriteOnly | QIODevice::Append); }

void TJournal::Append(const TJournalEntry &entry) {
  m_file.write(JournalLine(entry, m_terminal) + '\n');
  m_file.flush();
}
