#pragma once
// The operation log: one row of the application table op_log for every change
// the program makes to an ERP tech card (a nylon tube flag, a production-stop
// mark), saying who made it, from which computer, when, and which single user
// action it belongs to.
//
// A user action starts a group (NewOperationGroup) and writes one row per
// change (WriteOperation); every row of the group shares op_group_id and
// op_time. Each call runs in its own query and transaction on AppDB, so a row
// is committed at once, whatever transaction the caller has open. Errors
// reach the caller as ESqlError. GUI thread only.
#include <QDateTime>
#include <QString>

// One row of op_log, filled by the caller. Owned by whoever made it; a
// caller that saves several changes in one action passes the same record to
// each of them.
struct TOperationRec {
  QDateTime op_time;  // server time at which the group started
  QString operator_;  // column "operator": "<login name>(<user name>)"
  QString client;     // the acting computer's name
  qint64 op_group_id = 0;
  QString op_type;
  QString obj_class;
  QString obj_name;
  QString obj_property;
  QString old_value;
  QString new_value;
  QString op_desc;
};

// Starts a new group in rec: op_time and op_group_id from the server (NOW(),
// UUID_SHORT()), operator and client from ActingUser(); op_desc is emptied,
// the object fields keep their values.
void NewOperationGroup(TOperationRec &rec);
// Inserts rec as one row and commits it.
void WriteOperation(const TOperationRec &rec);

// One row on its way into op_log, written at most once however often Write()
// is tried. When the connection dies after COMMIT was sent (EResultUnknown)
// the row may be committed or not: the op_id the insert got is kept, and the
// next Write() looks for that row of the group before inserting again. The
// record must outlive the object.
class TOperationWrite {
 public:
  explicit TOperationWrite(const TOperationRec &rec) : m_rec(rec) {}
  // Errors reach the caller as ESqlError, as WriteOperation's; a call after
  // a successful one does nothing.
  void Write();
  bool Written() const { return m_written; }

 private:
  void Insert();
  bool Committed(quint64 opId) const;

  const TOperationRec &m_rec;
  quint64 m_uncertainId = 0;  // op_id of an insert whose COMMIT went unanswered
  bool m_written = false;
};
