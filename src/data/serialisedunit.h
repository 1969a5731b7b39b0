#pragma once
// TSerialisedUnit: a unit of work on the application database that several
// terminals must not run at the same moment for the same key, such as the
// mirroring pass of one plan date or the find-or-create of a reference row
// that every terminal meets at start-up.
//
// The unit is guarded by one row of a lock table (key column = its primary
// key). The row is made beforehand by an "insert ignore" committed on its
// own: inserting a missing key inside the unit's transaction lets several
// units of a fresh key deadlock. The unit's transaction then locks the row
// first ("select ... for update") and keeps it until it commits or rolls
// back, so a second unit of the same key waits and afterwards sees what the
// first one committed. Units of other keys do not wait for each other.
//
// Run reruns the whole unit (lock row, transaction and all) after a
// deadlock or a lock-wait time-out, a few times with a random pause, before
// the error reaches the caller: terminals still on an older build write
// without the lock, and their statements can still collide with ours.
#include <QString>
#include <QVariant>
#include <functional>
#include <initializer_list>

#include "data/sqlerror.h"

class TTransaction;

// A deadlock victim (1213) or a lock-wait time-out (1205): the unit was
// rolled back and may be run again as a whole.
inline bool IsLockConflict(const ESqlError &e) { return e.Code() == 1213 || e.Code() == 1205; }

// An error of a server that is away, restarting or busy, which a later
// attempt may not meet: can't connect (2002, 2003), gone away or lost
// (2006, 2013, 2055), killed (1927), shutting down (1053), too many
// connections (1040), and the lock conflicts. Whether the attempt may be
// repeated is the caller's question (ResultUnknown).
inline bool IsPassingError(const ESqlError &e) {
  if (IsLockConflict(e)) return true;
  for (int code : {2002, 2003, 2006, 2013, 2055, 1927, 1053, 1040})
    if (e.Code() == code) return true;
  return false;
}

class TSerialisedUnit {
 public:
  // what names the unit in the run log and in errors ("2024-05-10的包覆计划同步").
  TSerialisedUnit(const QString &lockTable, const QString &keyColumn, const QVariant &key,
                  const QString &what);

  using TUnit = std::function<void(TTransaction &)>;

  // Runs unit in a transaction of the application connection that holds the
  // lock row, and commits it. Any failure rolls the transaction back; lock
  // conflicts are retried (see above), everything else reaches the caller.
  void Run(const TUnit &unit) const;

  // Locks the row inside the caller's transaction, for a unit that cannot be
  // run again (a print already spooled). The row must exist; the caller
  // makes it with CreateLockRow before its transaction.
  void Lock(TTransaction &transaction) const;
  void CreateLockRow() const;

  // Whole runs tried before a lock conflict is passed on, and the pause
  // before run n + 1: kPauseMs plus a random part under n × kPauseSpreadMs.
  static constexpr int kAttempts = 4;
  static constexpr unsigned kPauseMs = 20;
  static constexpr unsigned kPauseSpreadMs = 100;

 private:
  void RunOnce(const TUnit &unit) const;

  QString m_createSql;
  QString m_lockSql;
  QVariant m_key;
  QString m_what;
};

// The find-or-create of rows of table, serialised on its row of
// find_or_create_lock (db/app/006_find_or_create_lock.sql).
TSerialisedUnit FindOrCreateUnit(const QString &table, const QString &what);
