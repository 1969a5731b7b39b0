/*
 * Gathers the lines of all journal files, in file order, each tagged with its file:line source and
 * its terminal.
 */
#include "soak-check/soakjournal.h"

#include <QFile>

TSoakJournals ReadSoakJournals(const QStringList &files) {
  TSoakJournals journals;
  for (const QString &name : files) {
    QFile file(name);
    if (!file.open(QIODevice::ReadOnly)) {
      journals.missing.append(name);
      continue;
    }
    const QList<QByteArray> texts = file.readAll().split('\n');
    for (qsizetype n = 0; n < texts.size(); ++n) {
      if (texts[n].trimmed().isEmpty()) continue;
      const QString source = QStringLiteral("%1:%2").arg(name).arg(n + 1);
      TSoakLine line;
      const std::optional<TJournalEntry> entry = ParseJournalLine(texts[n], &line.terminal);
      if (!entry) {
        journals.unreadable.append(source);
        continue;
      }
      // Fills the entry part of line, keeping terminal, which ParseJournalLine has already
      // written.
      static_cast<TJournalEntry &>(line) = *entry;
      line.source = source;
      journals.lines.push_back(line);
    }
  }
  return journals;
}
