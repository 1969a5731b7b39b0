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

}  // namespace

TJournal::TJournal(const QString &fileName, const QString &terminal)
    : m_file(fileName), m_terminal(terminal) {}

bool TJournal::Open() { return m_file.open(QIODevice::WriteOnly | QIODevice::Append); }

void TJournal::Append(const TJournalEntry &entry) {
  QJsonObject line{{"kind", entry.kind},       {"start", Stamp(entry.start)},
                   {"end", Stamp(entry.end)},  {"outcome", entry.done ? "done" : "failed"},
                   {"message", entry.message}, {"terminal", m_terminal}};
  InsertTouched(line, entry.touched);
  m_file.write(QJsonDocument(line).toJson(QJsonDocument::Compact) + '\n');
  m_file.flush();
}
