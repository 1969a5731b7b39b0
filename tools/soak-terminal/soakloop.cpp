/*
 * Drives the terminal's bounded run: Run picks a kind from the seeded generator, RunOne times it
 * and catches its failure, Dispatch maps the kind to a TSoakOperations call, and each entry goes
 * to the journal. m_operations holds the same generator by reference, so kinds, dates, think times
 * and the operations' own picks all draw from one sequence, in the order they are made.
 */
#include "soak-terminal/soakloop.h"

#include <QElapsedTimer>
#include <chrono>
#include <exception>
#include <thread>

#include "data/sqlerror.h"

const QStringList &TSoakLoop::Kinds() {
  static const QStringList kinds = {kSoakLoadPlan,   kSoakPrintPlan, kSoakFlag,
                                    kSoakStopResume, kSoakStats,     kSoakReloadCards};
  return kinds;
}

TSoakLoop::TSoakLoop(const TSoakOptions &options, TJournal &journal)
    : m_options(options),
      m_journal(journal),
      m_random(options.seed),
      m_operations(options, m_random) {}

void TSoakLoop::Run() {
  QElapsedTimer clock;
  clock.start();
  std::uniform_int_distribution<int> kind(0, int(Kinds().size()) - 1);
  for (int done = 0; !Finished(done, clock.elapsed()); ++done) {
    // No pause before the first operation, so a run of N operations has N-1 think times.
    if (done > 0) Think();
    m_journal.Append(RunOne(Kinds().at(kind(m_random))));
  }
}

bool TSoakLoop::Finished(int done, qint64 elapsedMs) const {
  // A positive operation count wins over the time bound; the parser lets only one of them be
  // positive.
  if (m_options.operations > 0) return done >= m_options.operations;
  return elapsedMs >= qint64(m_options.seconds) * 1000;
}

TJournalEntry TSoakLoop::RunOne(const QString &kind) {
  TJournalEntry entry;
  entry.kind = kind;
  entry.start = QDateTime::currentDateTimeUtc();
  // ESoakSkipped derives from EKorvaneError, so its handler must stay first or skips would be
  // journaled as failures; exceptions of other types leave Run.
  try {
    Dispatch(kind, entry.touched);
    // done is set only when Dispatch returns without throwing.
    entry.done = true;
  } catch (const ESoakSkipped &e) {
    entry.skipped = true;
    entry.message = e.Message();
  } catch (const EKorvaneError &e) {
    entry.message = e.Message();
  } catch (const std::exception &e) {
    entry.message = QString::fromLocal8Bit(e.what());
  }
  entry.end = QDateTime::currentDateTimeUtc();
  return entry;
}

void TSoakLoop::Dispatch(const QString &kind, TTouched &touched) {
  // Any kind not matched above falls through to ReloadCards.
  if (kind == kSoakLoadPlan)
    m_operations.LoadPlanDay(DrawDate(), touched);
  else if (kind == kSoakPrintPlan)
    m_operations.PrintPlan(DrawDate(), touched);
  else if (kind == kSoakFlag)
    m_operations.AssignAndClearFlag(touched);
  else if (kind == kSoakStopResume)
    m_operations.StopAndResumeCard(touched);
  else if (kind == kSoakStats)
    m_operations.FillStatistics(DrawDate(), touched);
  else
    m_operations.ReloadCards(touched);
}

QDate TSoakLoop::DrawDate() {
  // Offsets run 0 to dates - 1 inclusive, so dates must be at least 1; with 14 the day is
  // firstDate plus 0 to 13.
  std::uniform_int_distribution<int> offset(0, m_options.dates - 1);
  return m_options.firstDate.addDays(offset(m_random));
}

void TSoakLoop::Think() {
  // Both bounds are inclusive; ParseThink has checked that the minimum is not above the maximum.
  std::uniform_int_distribution<int> pause(m_options.thinkMinMs, m_options.thinkMaxMs);
  std::this_thread::sleep_for(std::chrono::milliseconds(pause(m_random)));
}
