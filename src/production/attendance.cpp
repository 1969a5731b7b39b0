/*
 * Loads and stores attendance records: one master row per date, department, shift and work group,
 * with its ordered detail rows. TAttendances reads one date's records, filtered by any non-empty
 * argument, in a transaction of its own; Find returns a loaded record or appends a new one.
 * SaveAll saves every record into the caller's transaction, and Committed must be called once that
 * transaction has committed, to turn new rows' pending ids into AttId. Save updates a known row
 * and replaces its details, or inserts, after checking for an unconfirmed earlier insert and,
 * under a lock, for a row another terminal stored.
 */
#include "production/attendance.h"

#include "cards/techcardexception.h"
#include "core/format.h"
#include "data/dm.h"
#include "data/serialisedunit.h"
#include "production/sysparams.h"

namespace {

// The optional filters are appended after this where clause on lines of their own, each starting
// with "and".
const QString kSelectMaster =
    QStringLiteral("select * from attendance_master where (att_date=:att_date)");
const QString kAndDept = QStringLiteral("and (dept=:dept)");
const QString kAndShift = QStringLiteral("and (att_shift=:att_shift)");
const QString kAndWorkGroup = QStringLiteral("and (work_group=:work_group)");
const QString kOrderMaster = QStringLiteral("order by dept, att_shift");
const QString kSelectDetails =
    QStringLiteral("select * from attendance_detail where att_id=:att_id order by row_ord");
const QStringList kInsertMaster = {
    QStringLiteral("insert into attendance_master(att_date,dept,att_shift,work_group,plan_nop,"
                   "actual_nop)"),
    QStringLiteral("values(:att_date,:dept,:att_shift,:work_group,:plan_nop,:actual_nop)")};
const QStringList kUpdateMaster = {
    QStringLiteral("update attendance_master set"),
    QStringLiteral("att_date=:att_date, dept=:dept, att_shift=:att_shift"),
    QStringLiteral(",work_group=:work_group,plan_nop=:plan_nop,actual_nop=:actual_nop"),
    QStringLiteral("where att_id=:att_id")};
const QString kRowExists =
    QStringLiteral("select count(*) from attendance_master where att_id=:att_id");
// A locking read: it must see a record another terminal committed while this
// one waited for the lock, whatever the caller's transaction read before.
const QString kFindStored = QStringLiteral(
    "select att_id from attendance_master where att_date=:att_date and dept=:dept and "
    "att_shift=:att_shift and work_group=:work_group order by att_id limit 1 for update");
const QString kAddName = QStringLiteral("考勤记录（%s %s %s）的添加");
const QString kRowGone = QStringLiteral("考勤记录%d（%s %s）已不存在，不能保存");
const QString kDeleteDetails = QStringLiteral("delete from attendance_detail where att_id=:att_id");
const QString kInsertDetails = QStringLiteral(
    "insert into attendance_detail(att_id, row_ord, people_name, att_type, note) values");
// %1 becomes the detail's position, so each row gets its own parameter names: row 2 binds
// :att_id2, :row_ord2 and so on.
const QString kDetailValues =
    QStringLiteral("(:att_id%1, :row_ord%1, :people_name%1, :att_type%1, :note%1)");
const QString kSelectWorkGroups = QStringLiteral(
    "select distinct(work_group) from attendance_master where dept=:dept order by work_group");

const QString kLineBreak = QStringLiteral("\n");

// A parameter name made for one detail row ("note3").
QByteArray indexed(const char *name, int index) {
  // indexed("note", 3) gives "note3", the name kDetailValues.arg(3) put into the SQL.
  return QByteArray(name) + QByteArray::number(index);
}

}  // namespace

TAttendance::TAttendance(const QDateTime &date, const QString &dept, const QString &shiftName,
                         const QString &workGroup)
    : AttDate(date),
      Dept(dept),
      AttShift(AttendanceShifts().TagByName(shiftName)),
      WorkGroup(workGroup) {}

TAttendanceDetail *TAttendance::AddDetail(const QString &peopleName, qint32 attType,
                                          const QString &note) {
  // Details owns each detail through a unique_ptr, so the returned pointer stays valid as later
  // details are added.
  auto detail = std::make_unique<TAttendanceDetail>();
  detail->Owner = this;
  detail->PeopleName = peopleName;
  detail->AttType = attType;
  detail->Note = note;
  Details.push_back(std::move(detail));
  return Details.back().get();
}

QString TAttendance::ShiftName() const { return AttendanceShifts().NameByTag(AttShift); }

bool TAttendance::Matches(const QDateTime &date, const QString &dept, const QString &shiftName,
                          const QString &workGroup) const {
  // Only the date part is compared; an empty department, shift or work group matches any value.
  return AttDate.date() == date.date() && (dept.isEmpty() || dept == Dept) &&
         (shiftName.isEmpty() || shiftName == ShiftName()) &&
         (workGroup.isEmpty() || workGroup == WorkGroup);
}

void TAttendance::Save(TTransaction &transaction) {
  // A save retried after an unconfirmed commit first learns whether its earlier insert exists, so
  // it updates that row rather than inserting it again; the stored-record lookup runs only when
  // there is still no id.
  ResolvePendingId(transaction);
  if (AttId == 0) FindStored(transaction);
  const bool insert = AttId == 0;
  auto query = fmDM().NewAppQuery(&transaction);
  query->SetSQL((insert ? kInsertMaster : kUpdateMaster).join(kLineBreak));
  query->SetDate("att_date", AttDate.date());
  query->SetText("dept", Dept);
  query->SetInt("att_shift", AttShift);
  query->SetText("work_group", WorkGroup);
  query->SetInt("plan_nop", PlanNop);
  // A zero actual count is stored as NULL; loading turns NULL back into 0.
  if (ActualNop == 0)
    query->SetNull("actual_nop");
  else
    query->SetInt("actual_nop", ActualNop);
  if (!insert) query->SetInt("att_id", AttId);
  query->ExecSQL();
  if (insert) {
    // The new id stays pending until Committed: if the caller's transaction rolls back, AttId is
    // still 0 and the next save inserts again.
    m_pendingId = qint32(query->LastInsertId());
  } else {
    // The session counts matched rows, so an unchanged row still gives 1.
    // Like an SQL error, the refusal ends the caller's unit without a commit.
    if (query->RowsAffected() == 0) {
      transaction.Rollback();
      throw ETechCardException(
          Format(kRowGone, {AttId, AttDate.date().toString(Qt::ISODate), WorkGroup}));
    }
    // On update all stored details are deleted and the current ones inserted, renumbering row_ord
    // from 0.
    auto remove = fmDM().NewAppQuery(&transaction);
    remove->SetSQL(kDeleteDetails);
    remove->SetInt("att_id", AttId);
    remove->ExecSQL();
  }
  // A new row's details are bound to the id just returned by the insert.
  SaveDetails(transaction, insert ? m_pendingId : AttId);
}

void TAttendance::Committed() {
  // Updates and already confirmed saves leave nothing pending.
  if (m_pendingId == 0) return;
  AttId = m_pendingId;
  m_pendingId = 0;
}

// A save whose commit was never confirmed: its row exists only when that
// transaction committed.
void TAttendance::ResolvePendingId(TTransaction &transaction) {
  if (m_pendingId == 0) return;
  auto query = fmDM().NewAppQuery(&transaction);
  query->SetSQL(kRowExists);
  query->SetInt("att_id", m_pendingId);
  query->Open();
  const bool exists = query->AsInt(0) > 0;
  query->Close();
  if (exists) AttId = m_pendingId;
  // The pending id is cleared either way; when its row is missing, AttId keeps its value, 0 for a
  // new record, so Save looks again for a stored one.
  m_pendingId = 0;
}

// Another terminal may have stored the same record since this one read the
// day: under the lock row of attendance_master (held until the caller's
// transaction ends) the stored one is looked up, and it is updated instead
// of a second one being inserted. The first stored record wins, as on
// reading. The lock is only taken, never made: the caller's transaction may
// already hold other locks (a print holds its date), and the caller cannot
// rerun a unit that has printed, so a lock conflict here ends it.
void TAttendance::FindStored(TTransaction &transaction) {
  FindOrCreateUnit(QStringLiteral("attendance_master"),
                   Format(kAddName, {AttDate.date().toString(Qt::ISODate), Dept, WorkGroup}))
      .Lock(transaction);
  auto query = fmDM().NewAppQuery(&transaction);
  query->SetSQL(kFindStored);
  query->SetDate("att_date", AttDate.date());
  query->SetText("dept", Dept);
  query->SetInt("att_shift", AttShift);
  query->SetText("work_group", WorkGroup);
  query->Open();
  // With several stored records the lowest att_id is taken; none leaves AttId 0 and Save inserts.
  if (!query->Eof()) AttId = qint32(query->AsInt(0));
  query->Close();
}

// All details in one statement, one row of bound values per detail.
void TAttendance::SaveDetails(TTransaction &transaction, qint32 attId) {
  // Without details no statement is built, since an insert with an empty values list would be
  // invalid SQL.
  if (Details.empty()) return;
  QStringList rows;
  // Two details give "(:att_id0, …)" and "(:att_id1, …)", joined with a comma and line break.
  for (size_t i = 0; i < Details.size(); ++i) rows.append(kDetailValues.arg(i));
  auto query = fmDM().NewAppQuery(&transaction);
  query->SetSQL(kInsertDetails + kLineBreak + rows.join(QStringLiteral(",\n")));
  for (size_t i = 0; i < Details.size(); ++i) {
    const TAttendanceDetail &detail = *Details[i];
    const int n = int(i);
    query->SetInt(indexed("att_id", n).constData(), attId);
    // row_ord is the position in Details, which the details query orders by, so a reload keeps the
    // order.
    query->SetInt(indexed("row_ord", n).constData(), n);
    query->SetText(indexed("people_name", n).constData(), detail.PeopleName);
    query->SetInt(indexed("att_type", n).constData(), detail.AttType);
    query->SetText(indexed("note", n).constData(), detail.Note);
  }
  query->ExecSQL();
}

TAttendances::TAttendances(const QDateTime &date, const QString &dept, const QString &shiftName,
                           const QString &workGroup) {
  // The read runs in its own transaction, committed at the end, not in a caller's.
  auto transaction = fmDM().NewTransaction(fmDM().AppDB());
  auto master = fmDM().NewAppQuery(transaction.get());
  // With only a department given the statement is the select, "and (dept=:dept)", then the order
  // by; each parameter is bound only when its clause was added.
  QStringList sql = {kSelectMaster};
  if (!dept.isEmpty()) sql.append(kAndDept);
  if (!shiftName.isEmpty()) sql.append(kAndShift);
  if (!workGroup.isEmpty()) sql.append(kAndWorkGroup);
  sql.append(kOrderMaster);
  master->SetSQL(sql.join(kLineBreak));
  master->SetDate("att_date", date.date());
  if (!dept.isEmpty()) master->SetText("dept", dept);
  if (!shiftName.isEmpty()) master->SetInt("att_shift", AttendanceShifts().TagByName(shiftName));
  if (!workGroup.isEmpty()) master->SetText("work_group", workGroup);
  master->Open();
  for (; !master->Eof(); master->Next()) {
    auto record = std::unique_ptr<TAttendance>(new TAttendance());
    record->AttId = qint32(master->AsInt("att_id"));
    // Dates are read without a time, set to midnight; Matches compares dates only.
    record->AttDate = QDateTime(master->AsDate("att_date"), QTime(0, 0));
    record->Dept = master->AsString("dept");
    record->AttShift = qint32(master->AsInt("att_shift"));
    record->WorkGroup = master->AsString("work_group");
    record->PlanNop = qint32(master->AsInt("plan_nop"));
    record->ActualNop = master->IsNull("actual_nop") ? 0 : qint32(master->AsInt("actual_nop"));
    m_records.push_back(std::move(record));
  }
  master->Close();

  auto details = fmDM().NewAppQuery(transaction.get());
  // One detail query is reopened for each record with that record's att_id.
  details->SetSQL(kSelectDetails);
  for (const auto &record : m_records) {
    details->SetInt("att_id", record->AttId);
    details->Open();
    for (; !details->Eof(); details->Next())
      record->AddDetail(details->AsString("people_name"), qint32(details->AsInt("att_type")),
                        details->AsString("note"));
    details->Close();
  }
  transaction->Commit();
}

TAttendance *TAttendances::Find(const QDateTime &date, const QString &dept,
                                const QString &shiftName, const QString &workGroup, bool create) {
  // The first matching record is returned; a created one has AttId 0 and is inserted by the next
  // SaveAll.
  for (const auto &record : m_records)
    if (record->Matches(date, dept, shiftName, workGroup)) return record.get();
  if (!create) return nullptr;
  m_records.push_back(std::make_unique<TAttendance>(date, dept, shiftName, workGroup));
  return m_records.back().get();
}

void TAttendances::SaveAll(TTransaction &transaction) {
  // All records are saved in one caller transaction, in list order; an exception from one, such as
  // a vanished row, stops the rest.
  for (const auto &record : m_records) record->Save(transaction);
}

void TAttendances::Committed() {
  // Only valid after the transaction given to SaveAll has committed; before that a pending id may
  // name no row.
  for (const auto &record : m_records) record->Committed();
}

void TAttendances::ListWorkGroups(const QString &dept, TStrings<> &strings) {
  TStringsUpdate update(strings);
  strings.Clear();
  auto query = fmDM().NewAppQuery();
  query->SetSQL(kSelectWorkGroups);
  query->SetText("dept", dept);
  query->Open();
  // The distinct work groups of the department over all dates, in sorted order.
  for (; !query->Eof(); query->Next()) strings.Add(query->AsString(0));
  query->Close();
}
