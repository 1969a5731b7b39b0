#pragma once
// TSoakOperations: the shop's work as one terminal does it, on the program's
// own classes: a plan day, a recorded plan print, a flag assigned and
// cleared, a card stopped and resumed, the month's statistics, the card
// list reloaded. Each operation fills in the ids it touched and throws
// EKorvaneError with the text the user would have been shown when it fails.
#include <QDate>
#include <QString>
#include <QStringList>
#include <memory>
#include <random>

#include "production/planday.h"
#include "soak-terminal/journal.h"
#include "soak-terminal/soakoptions.h"

#include "data/sqlerror.h"

// An operation the soak could not try: nothing in the data to do it on (no
// yarn without a flag, no free flag, an empty plan). Not a failure of the
// program.
class ESoakSkipped : public EKorvaneError {
 public:
  using EKorvaneError::EKorvaneError;
};

class TCoveredYarn;
class TPlanSheet;
class TTechCard;

class TSoakOperations {
 public:
  TSoakOperations(const TSoakOptions &options, std::mt19937 &random);

  void LoadPlanDay(const QDate &date, TTouched &touched);
  void PrintPlan(const QDate &date, TTouched &touched);
  void AssignAndClearFlag(TTouched &touched);
  void StopAndResumeCard(TTouched &touched);
  void FillStatistics(const QDate &date, TTouched &touched);
  void ReloadCards(TTouched &touched);

 private:
  void FillAttendance(TPlanSheet &sheet);
  QString NextJobName();
  TCoveredYarn *PickYarnWithoutFlag();
  TTechCard *PickRunningCard();
  QString FreeFlagFor(const TTechCard &card) const;

  const TSoakOptions &m_options;
  std::mt19937 &m_random;
  TPlanDay m_day;       // the day the terminal shows, as the plan screen keeps it
  QStringList m_notes;  // the load errors of m_day
  int m_jobs = 0;
};

// Answers every message box with its default button and keeps its text as
// the message of an operation that fails by returning false; also sets the acting user to the
// terminal.
void InstallHeadlessSession(const QString &computerName);
