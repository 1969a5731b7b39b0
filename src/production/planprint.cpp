#include "production/planprint.h"

#include <QThread>

#include "core/appclock.h"
#include "core/runlog.h"
#include "data/dm.h"
#include "data/serialisedunit.h"
#include "data/sqlerror.h"
#include "data/transaction.h"
#include "production/attendance.h"
#include "production/bfplan.h"
#include "production/ltplan.h"
#include "production/plansheets.h"

namespace {

const QString kLockDate = QStringLiteral(
    "insert into bf_plan_mirror_lock(plan_date) values(:plan_date) "
    "on duplicate key update locked_at=current_timestamp");
const QString kReadPrintCount = QStringLiteral(
    "select IFNULL(MAX(has_printed), 0) from bf_plan_from_erp where plan_date=:plan_date");
const QString kDeleteRows = QStringLiteral(
    "delete from printed_lt_plan where plan_date=:plan_date and plan_name=:plan_name and "
    "plan_num=:plan_num;");
const QString kInsertRows = QStringLiteral(
    "insert into printed_lt_plan(plan_date, plan_name, plan_num, row_ord, nylon, tube_spec, "
    "tube_flag, plan_total_tubes, plan_tubes_1, plan_tubes_2, plan_tubes_3, actual_tubes_1, "
    "actual_tubes_2, actual_tubes_3, actual_total_tubes, note, print_num) values\n");
const QString kRowValues = QStringLiteral(
    "(:plan_date, :plan_name, :plan_num, :row_ord%1, :nylon%1, :tube_spec%1, :tube_flag%1, "
    ":plan_total_tubes%1, :plan_tubes_1%1, :plan_tubes_2%1, :plan_tubes_3%1, 0, 0, 0, 0, "
    ":note%1, :print_num)");
const QString kRemarkNylon = QStringLiteral("备注");
const QString kNoWorkshop = QStringLiteral("没有选择部门，不能打印");
// The paper is out but its number, rows and head counts are not stored:
// the user must know, or the next print takes the same number unnoticed.
const QString kPrintedNotRecordedLog =
    QStringLiteral("plan of %s print %s spooled but not recorded: %s");
const QString kNumberTaken = QStringLiteral("另一台电脑已经记录了第%1次打印");
const QString kRecordRetryLog = QStringLiteral("recording print %d failed (%d: %s), attempt %d");
// A record whose commit answer was lost has been settled by then (Committed)
// and is not made again.
bool Transient(const ESqlError &e) { return !e.ResultUnknown() && IsPassingError(e); }

// A tube count as shown ("1,234") as an integer.
qint64 CountOf(const QString &cell) {
  QString digits = cell;
  digits.remove(QLatin1Char(','));
  return digits.trimmed().toLongLong();
}

QByteArray Indexed(const char *name, int n) { return QByteArray(name) + QByteArray::number(n); }

}  // namespace

bool TPlanPrint::Run(TPlanSheet &sheet, const TSpool &spool) {
  if (m_workshop.trimmed().isEmpty()) throw EKorvaneError(kNoWorkshop);
  std::unique_ptr<TTransaction> transaction = fmDM().NewTransaction(fmDM().AppDB());
  int printCount = 0;
  try {
    printCount = LockAndReadPrintCount(*transaction);
    sheet.printNum = printCount + 1;
    sheet.printTime = Now();
    sheet.recorded = true;
    if (!spool(sheet)) {
      RollbackQuietly(*transaction);
      return false;
    }
  } catch (...) {
    RollbackQuietly(*transaction);
    throw;
  }
  // The head counts go to a fresh copy of the day's records, which the plan
  // takes only after the commit.
  std::unique_ptr<TAttendances> attendances = Record(std::move(transaction), sheet, printCount);
  m_bfPlan.SetPrinted(printCount + 1);
  attendances->Committed();
  m_ltPlan.ReplaceAttendances(std::move(attendances));
  return true;
}

// The paper is out: the record follows it. A deadlock with another
// terminal's unit, a killed connection or a restarting server is waited out
// and the record made again in a new transaction, as long as the date's
// print count is still the one printed on the sheet; otherwise the user is
// told the sheet was printed but not recorded.
std::unique_ptr<TAttendances> TPlanPrint::Record(std::unique_ptr<TTransaction> transaction,
                                                 const TPlanSheet &sheet, int printCount) {
  for (int attempt = 1;; ++attempt) {
    try {
      if (!transaction) {
        transaction = fmDM().NewTransaction(fmDM().AppDB());
        if (LockAndReadPrintCount(*transaction) != printCount)
          throw EKorvaneError(kNumberTaken.arg(sheet.printNum));
      }
      std::unique_ptr<TAttendances> attendances = SaveRecord(*transaction, sheet, printCount);
      transaction->Commit();
      return attendances;
    } catch (const ESqlError &e) {
      if (transaction) RollbackQuietly(*transaction);
      transaction.reset();
      if (e.ResultUnknown() && Committed(printCount)) return AttendancesOf(sheet);
      if (!Transient(e) || attempt == kPrintRecordAttempts) NotRecorded(sheet, e.Message());
      LogWarning(kRecordRetryLog, {sheet.printNum, e.Code(), e.Message(), attempt});
      QThread::msleep(kPrintRecordPauseMs * (1u << (attempt - 1)));
    } catch (const EKorvaneError &e) {
      if (transaction) RollbackQuietly(*transaction);
      NotRecorded(sheet, e.Message());
    }
  }
}

// A commit whose answer was lost: the date's count tells whether it took
// (another print of the date would have had to lock, spool and commit in
// the moment of one reconnect). When the count cannot be read the record
// counts as not made, and the user is told so.
bool TPlanPrint::Committed(int printCount) {
  try {
    std::unique_ptr<TTransaction> transaction = fmDM().NewTransaction(fmDM().AppDB());
    const int count = LockAndReadPrintCount(*transaction);
    RollbackQuietly(*transaction);
    return count == printCount + 1;
  } catch (const EKorvaneError &) {
    return false;
  }
}

std::unique_ptr<TAttendances> TPlanPrint::AttendancesOf(const TPlanSheet &sheet) const {
  const QDateTime day(m_ltPlan.Date(), QTime(0, 0));
  auto attendances = std::make_unique<TAttendances>(day, m_workshop, QString(), QString());
  for (size_t k = 0; k < kSheetShifts.size(); ++k)
    attendances->Find(day, m_workshop, QString::fromUtf8(kSheetShifts[k]), sheet.leaders[k], true)
        ->PlanNop = sheet.headCounts[k].trimmed().toInt();
  return attendances;
}

std::unique_ptr<TAttendances> TPlanPrint::SaveRecord(TTransaction &transaction,
                                                     const TPlanSheet &sheet, int printCount) {
  SaveRows(transaction, sheet, printCount);
  std::unique_ptr<TAttendances> attendances = AttendancesOf(sheet);
  attendances->SaveAll(transaction);
  m_bfPlan.MarkPrinted(transaction, printCount + 1);
  return attendances;
}

void TPlanPrint::NotRecorded(const TPlanSheet &sheet, const QString &reason) const {
  LogError(kPrintedNotRecordedLog,
           {m_ltPlan.Date().toString(Qt::ISODate), QString::number(sheet.printNum), reason});
  throw EKorvaneError(kPrintedNotRecordedBox + QStringLiteral("\r\n") + reason);
}

// The lock row stays held until the commit or rollback, so a second
// terminal printing the same date waits here and then reads our count.
int TPlanPrint::LockAndReadPrintCount(TTransaction &transaction) {
  auto query = fmDM().NewAppQuery(&transaction);
  query->SetSQL(kLockDate);
  query->SetDate("plan_date", m_bfPlan.Date());
  query->ExecSQL();
  query->SetSQL(kReadPrintCount);
  query->SetDate("plan_date", m_bfPlan.Date());
  query->Open();
  const int count = int(query->AsInt(0));
  query->Close();
  return count;
}

// One row per sheet row in the order printed, then the remark row; every
// value bound.
void TPlanPrint::SaveRows(TTransaction &transaction, const TPlanSheet &sheet, int printCount) {
  auto query = fmDM().NewAppQuery(&transaction);
  query->SetSQL(kDeleteRows);
  query->SetDate("plan_date", m_ltPlan.Date());
  query->SetText("plan_name", sheet.title);
  query->SetInt("plan_num", m_bfPlan.PlanNum());
  query->ExecSQL();

  const int count = int(sheet.rows.size()) + 1;
  QStringList values;
  for (int n = 0; n < count; ++n) values.append(kRowValues.arg(n));
  auto insert = fmDM().NewAppQuery(&transaction);
  insert->SetSQL(kInsertRows + values.join(QStringLiteral(",\n")));
  insert->SetDate("plan_date", m_ltPlan.Date());
  insert->SetText("plan_name", sheet.title);
  insert->SetInt("plan_num", m_bfPlan.PlanNum());
  insert->SetInt("print_num", printCount);
  for (int n = 0; n < count; ++n) {
    const bool remark = n == count - 1;
    const TPlanSheet::Row *row = remark ? nullptr : &sheet.rows[size_t(n)];
    auto cell = [row](int column) { return row ? row->cells[size_t(column)] : QString(); };
    insert->SetInt(Indexed("row_ord", n).constData(), n + 1);
    insert->SetText(Indexed("nylon", n).constData(), remark ? kRemarkNylon : cell(lcTwistSpec));
    insert->SetText(Indexed("tube_spec", n).constData(), cell(lcTubeSpec));
    insert->SetText(Indexed("tube_flag", n).constData(), cell(lcFlag));
    insert->SetInt(Indexed("plan_total_tubes", n).constData(), CountOf(cell(lcTotal)));
    insert->SetInt(Indexed("plan_tubes_1", n).constData(), CountOf(cell(lcShift1)));
    insert->SetInt(Indexed("plan_tubes_2", n).constData(), CountOf(cell(lcShift2)));
    insert->SetInt(Indexed("plan_tubes_3", n).constData(), CountOf(cell(lcShift3)));
    insert->SetText(Indexed("note", n).constData(),
                    remark ? sheet.remarkLines.join(QStringLiteral("\r\n")) : cell(lcNote));
  }
  insert->ExecSQL();
}
