/*
 * Writes rows of the application table op_log and makes sure a row whose commit went unanswered is
 * not inserted twice. NewOperationGroup asks the server for the group's time and id and fills the
 * acting user's fields. WriteOperation wraps the record in a throwaway TOperationWrite, so it
 * makes a single attempt. TOperationWrite::Write first asks Committed() about any op_id left
 * uncertain by an earlier attempt, and runs Insert() only if that row is not found; Insert()
 * stores the op_id when the outcome is unknown.
 */
#include "data/operationlog.h"

#include "core/format.h"
#include "data/actinguser.h"
#include "data/dm.h"
#include "data/sqlerror.h"

namespace {

// One round trip gives both values, so every row of a group gets the server's clock and the same
// id rather than the terminal's.
const QString kNewGroup = QStringLiteral("select NOW(), UUID_SHORT()");
const QString kInsert = QStringLiteral(
    "insert into op_log (`op_time`, `operator`, `client`, `op_group_id`, `op_type`, `obj_class`, "
    "`obj_name`, `obj_property`, `old_value`, `new_value`, `op_desc`) "
    "values (:op_time, :operator, :client, :op_group_id, :op_type, :obj_class, "
    ":obj_name, :obj_property, :old_value, :new_value, :op_desc)");
// Filled with the login id, then the user name: login u12 and name Ann give "u12(Ann)".
const QString kOperatorFormat = QStringLiteral("%s(%s)");
// The group is checked too: after a server restart an op_id that was never
// committed may have gone to another row.
const QString kFindRow = QStringLiteral(
    "select COUNT(*) from op_log where op_id = :op_id and op_group_id = :op_group_id");

}  // namespace

void NewOperationGroup(TOperationRec &rec) {
  auto query = fmDM().NewAppQuery();
  query->SetSQL(kNewGroup);
  query->Open();
  const TActingUser user = ActingUser();
  rec.op_time = query->AsDateTime(0);
  rec.operator_ = Format(kOperatorFormat, {user.loginId, user.userName});
  rec.client = user.client;
  rec.op_group_id = query->AsInt(1);
  // Emptied so that a description written for the previous group does not carry over into the rows
  // of the new one.
  rec.op_desc.clear();
  query->Close();
}

// A temporary object is never asked again: an EResultUnknown from Insert() reaches the caller, and
// nothing looks up that row later.
void WriteOperation(const TOperationRec &rec) { TOperationWrite(rec).Write(); }

void TOperationWrite::Write() {
  if (m_written) return;
  if (m_uncertainId != 0) {
    // A failed look-up keeps the id for the next try.
    const bool committed = Committed(m_uncertainId);
    // Cleared only after a look-up that answered. If Insert() below is again left uncertain, it
    // stores the new op_id.
    m_uncertainId = 0;
    if (committed) {
      m_written = true;
      return;
    }
  }
  // Reached on a first try, or when the look-up found no committed row with that op_id in this
  // group.
  Insert();
  m_written = true;
}

bool TOperationWrite::Committed(quint64 opId) const {
  auto query = fmDM().NewAppQuery();
  query->SetSQL(kFindRow);
  query->SetInt("op_id", qint64(opId));
  query->SetInt("op_group_id", m_rec.op_group_id);
  query->Open();
  // COUNT(*) always gives one row, so a count above zero means the uncertain insert did reach the
  // table.
  const bool found = query->AsInt(0) > 0;
  query->Close();
  return found;
}

void TOperationWrite::Insert() {
  const TOperationRec &rec = m_rec;
  auto query = fmDM().NewAppQuery();
  query->SetSQL(kInsert);
  query->SetDateTime("op_time", rec.op_time);
  query->SetText("operator", rec.operator_);
  query->SetText("client", rec.client);
  query->SetInt("op_group_id", rec.op_group_id);
  query->SetText("op_type", rec.op_type);
  query->SetText("obj_class", rec.obj_class);
  query->SetText("obj_name", rec.obj_name);
  query->SetText("obj_property", rec.obj_property);
  query->SetText("old_value", rec.old_value);
  query->SetText("new_value", rec.new_value);
  query->SetText("op_desc", rec.op_desc);
  try {
    query->ExecSQL();
  } catch (const EResultUnknown &) {
    // The insert itself was answered: its op_id names the row to look for.
    m_uncertainId = query->LastInsertId();
    // Rethrown so the caller still sees the failure; m_written stays false, so the next Write()
    // checks for the row before inserting.
    throw;
  }
}
