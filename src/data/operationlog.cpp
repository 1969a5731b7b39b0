#include "data/operationlog.h"

#include "data/actinguser.h"
#include "data/dm.h"
#include "core/format.h"

namespace {

const QString kNewGroup = QStringLiteral("select NOW(), UUID_SHORT()");
const QString kInsert = QStringLiteral(
    "insert into op_log (`op_time`, `operator`, `client`, `op_group_id`, `op_type`, `obj_class`, "
    "`obj_name`, `obj_property`, `old_value`, `new_value`, `op_desc`) "
    "values (:op_time, :operator, :client, :op_group_id, :op_type, :obj_class, "
    ":obj_name, :obj_property, :old_value, :new_value, :op_desc)");
const QString kOperatorFormat = QStringLiteral("%s(%s)");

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
  rec.op_desc.clear();
  query->Close();
}

void WriteOperation(const TOperationRec &rec) {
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
  query->ExecSQL();
}
