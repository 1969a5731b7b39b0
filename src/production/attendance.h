#pragma once
// Attendance records (application tables attendance_master and
// attendance_detail): for one day, department, shift and work group, the
// planned and the actual head count, optionally with the people. The
// winding plan keeps those of its day and workshop; printing stores the
// planned head count per shift with the group leader as the work group.
//
// TAttendances owns its records, a record its details.
//
// Saving runs inside the caller's transaction, which may still roll back:
// the id a new record gets is kept aside and becomes AttId only through
// Committed() after the caller's commit. A record whose outcome was never
// confirmed asks the database at its next save whether its row exists, so
// a retry after a rollback inserts again instead of updating nothing.
#include <QDateTime>
#include <QString>
#include <memory>
#include <vector>

#include "cards/tstrings.h"

class TTransaction;
class TAttendance;

class TAttendanceDetail {
 public:
  TAttendance *Owner = nullptr;
  QString PeopleName;
  qint32 AttType = 0;  // meaning kept by the ERP's attendance screens
  QString Note;
};

class TAttendance {
 public:
  // A new record, not stored yet; the shift is stored as the tag of its
  // name in AttendanceShifts().
  TAttendance(const QDateTime &date, const QString &dept, const QString &shiftName,
              const QString &workGroup);

  qint32 AttId = 0;  // 0: not stored yet
  QDateTime AttDate;
  QString Dept;
  qint32 AttShift = 0;  // tag of a shift of "出勤班次"
  QString WorkGroup;
  qint32 PlanNop = 0;
  qint32 ActualNop = 0;  // 0 is stored as NULL (not recorded)
  std::vector<std::unique_ptr<TAttendanceDetail>> Details;

  TAttendanceDetail *AddDetail(const QString &peopleName, qint32 attType, const QString &note);
  QString ShiftName() const;
  // Same calendar day, and each of dept, shiftName and workGroup empty or equal.
  bool Matches(const QDateTime &date, const QString &dept, const QString &shiftName,
               const QString &workGroup) const;
  // Inserts or updates the record and replaces its details, inside the
  // caller's transaction (which the caller commits). A new record that
  // another terminal has stored meanwhile updates that one (the look-up
  // holds the table's lock row until the caller's transaction ends). An
  // update of a row that no longer exists raises ETechCardException.
  void Save(TTransaction &transaction);
  // After the caller committed the transaction of Save: a new record's id
  // becomes AttId.
  void Committed();

 private:
  friend class TAttendances;
  TAttendance() = default;
  void ResolvePendingId(TTransaction &transaction);
  void FindStored(TTransaction &transaction);
  void SaveDetails(TTransaction &transaction, qint32 attId);

  qint32 m_pendingId = 0;  // inserted by a save whose commit is not confirmed
};

class TAttendances {
 public:
  // The records of the day, limited to dept, shiftName and workGroup where
  // these are not empty; read in one transaction.
  TAttendances(const QDateTime &date, const QString &dept, const QString &shiftName,
               const QString &workGroup);

  int Count() const { return int(m_records.size()); }
  TAttendance *At(int index) const { return m_records[size_t(index)].get(); }
  // The first matching record; when none and create is set, a new one made
  // from the same values is appended and returned.
  TAttendance *Find(const QDateTime &date, const QString &dept, const QString &shiftName,
                    const QString &workGroup, bool create);
  void SaveAll(TTransaction &transaction);
  // Committed() of every record.
  void Committed();

  // Empties strings and adds every work group recorded for the department,
  // in ascending order.
  static void ListWorkGroups(const QString &dept, TStrings<> &strings);

 private:
  std::vector<std::unique_ptr<TAttendance>> m_records;
};
