#pragma once
// TSoakLoop: the terminal's bounded run. Each turn draws an operation kind
// and its date from the seeded generator, runs it, journals it (a failure is
// a journal line, never the end of the run) and thinks for a seeded time.
#include <QDate>
#include <QStringList>
#include <random>

#include "soak-terminal/journal.h"
#include "soak-terminal/soakoperations.h"
#include "soak-terminal/soakoptions.h"

class TSoakLoop {
 public:
  TSoakLoop(const TSoakOptions &options, TJournal &journal);
  // Runs until the operation count or the time is used up.
  void Run();
  // The kinds of the mix, as the journal names them.
  static const QStringList &Kinds();

 private:
  bool Finished(int done, qint64 elapsedMs) const;
  TJournalEntry RunOne(const QString &kind);
  void Dispatch(const QString &kind, TTouched &touched);
  QDate DrawDate();
  void Think();

  const TSoakOptions &m_options;
  TJournal &m_journal;
  std::mt19937 m_random;
  TSoakOperations m_operations;
};
