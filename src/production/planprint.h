#pragma once
// TPlanPrint: one print of the winding production plan sheet, recorded as
// one unit of work on the application database:
//   lock the date (the plan mirror's lock row, so two terminals take turns),
//   read the date's print count, let the caller prepare and spool the sheet
//   with that count + 1 and the time of printing, then store the printed
//   rows (replacing those of the same date, title and version), the head
//   counts of the five shifts and the print mark, and commit.
// Any failure before the spool, a refused spool included, rolls everything
// back: nothing is stored and the plans in memory are unchanged. After the
// spool a failed record is made again (a deadlock, a lost connection, a
// restarting server) while the date's count still matches the sheet; when
// it cannot be made the error says the sheet was printed but not recorded. After the commit the plans
// take the new print count, print state and attendance records. Without a
// workshop name nothing is tried: attendance recorded under "" would
// belong to every department.
#include <QString>
#include <functional>
#include <memory>

class TAttendances;
class TBFPlan;
class TLTPlan;
class TPlanSheet;
class TTransaction;

// The first line of the error of a print whose sheet is out but whose
// record could not be made.
inline const QString kPrintedNotRecordedBox = QStringLiteral("计划已经打印，但打印记录没有保存：");

// Whole record attempts after the spool and the first pause between two
// (doubled each time): about 15 s in all, long enough for a database server
// that restarts.
inline constexpr int kPrintRecordAttempts = 6;
inline constexpr unsigned kPrintRecordPauseMs = 500;

class TPlanPrint {
 public:
  // Receives the sheet with printNum and printTime set; returns false when
  // the job did not reach the spooler (nothing is recorded then). May throw.
  using TSpool = std::function<bool(const TPlanSheet &sheet)>;

  // workshop: the winding workshop of the attendance records.
  TPlanPrint(TBFPlan &bfPlan, TLTPlan &ltPlan, const QString &workshop)
      : m_bfPlan(bfPlan), m_ltPlan(ltPlan), m_workshop(workshop) {}

  // True when printed and recorded; false when spool refused. Database
  // errors are thrown after the rollback; an empty workshop name is an
  // EKorvaneError before anything is locked or spooled.
  bool Run(TPlanSheet &sheet, const TSpool &spool);

 private:
  int LockAndReadPrintCount(TTransaction &transaction);
  std::unique_ptr<TAttendances> Record(std::unique_ptr<TTransaction> transaction,
                                       const TPlanSheet &sheet, int printCount);
  bool Committed(int printCount);
  std::unique_ptr<TAttendances> AttendancesOf(const TPlanSheet &sheet) const;
  std::unique_ptr<TAttendances> SaveRecord(TTransaction &transaction, const TPlanSheet &sheet,
                                           int printCount);
  [[noreturn]] void NotRecorded(const TPlanSheet &sheet, const QString &reason) const;
  void SaveRows(TTransaction &transaction, const TPlanSheet &sheet, int printCount);

  TBFPlan &m_bfPlan;
  TLTPlan &m_ltPlan;
  QString m_workshop;
};
