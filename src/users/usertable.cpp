/*
 * Reads and writes desktop_app_users rows as TUserRow values. Update and Delete check for
 * concurrent changes: inside one transaction the row is locked with select … for update and
 * compared with the copy the caller read, and a missing or differing row throws EUserRowChanged so
 * nothing is written. After an insert or update the row is read back, so callers hold it as
 * stored. The full listing leaves out the administrator's row.
 */
#include "users/usertable.h"

#include "core/format.h"
#include "data/dm.h"

namespace {
const QString kSelectAll = QStringLiteral(
    "select * from desktop_app_users\n"
    "where login_id <> 'admin'");
const QString kSelectOne =
    QStringLiteral("select * from desktop_app_users where login_id=:login_id");
// for update holds a lock on the row until the transaction ends, so no other terminal can change
// it between the comparison and the write.
const QString kLockOne =
    QStringLiteral("select * from desktop_app_users where login_id=:login_id for update");
const QString kInsert = QStringLiteral(
    "insert into desktop_app_users (login_id, login_passwd, user_name, card_id, login_forbidden, "
    "privileges) values (:login_id, :login_passwd, :user_name, :card_id, :login_forbidden, "
    ":privileges)");
const QString kUpdate = QStringLiteral(
    "update desktop_app_users set login_passwd=:login_passwd, user_name=:user_name, "
    "card_id=:card_id, login_forbidden=:login_forbidden, privileges=:privileges "
    "where login_id=:login_id");
// Compared by the server under login_id's collation (db/app/001_tables.sql).
const QString kIsAdminName = QStringLiteral(
    "select convert(:login_id using utf8mb4) collate utf8mb4_general_ci = 'admin' as same");
const QString kDelete = QStringLiteral("delete from desktop_app_users where login_id=:login_id");
const QString kRowDeleted = QStringLiteral("用户[%s]已被其他终端删除，无法保存。");
const QString kRowChanged =
    QStringLiteral("用户[%s]已被其他终端修改，请放弃本次修改，关闭并重新打开本模块后再修改。");

}  // namespace

TUserRow UserRowFrom(const TTransactionQuery &q) {
  TUserRow row;
  row.loginId = q.AsString("login_id");
  row.passwd = q.AsString("login_passwd");
  row.userName = q.AsString("user_name");
  // Nullable columns become empty optionals rather than empty texts, so a null and an empty value
  // compare as different in SameWrittenColumns.
  if (!q.IsNull("card_id")) row.cardId = q.AsString("card_id");
  if (!q.IsNull("login_forbidden")) row.loginForbidden = int(q.AsInt("login_forbidden"));
  if (!q.IsNull("privileges")) row.privileges = q.AsString("privileges");
  if (!q.IsNull("last_login_time")) row.lastLoginTime = q.AsDateTime("last_login_time");
  row.lastLoginClient = q.AsString("last_login_client");
  return row;
}

namespace {

template <class T>
void SetOptional(TTransactionQuery &q, const char *name, const std::optional<T> &value) {
  // An empty optional binds SQL NULL, keeping the distinction that UserRowFrom reads back.
  if (value)
    q.SetValue(name, *value);
  else
    q.SetNull(name);
}

void BindWrittenColumns(TTransactionQuery &q, const TUserRow &row) {
  // Update binds login_id again afterwards from the row as read.
  q.SetText("login_id", row.loginId);
  q.SetText("login_passwd", row.passwd);
  q.SetText("user_name", row.userName);
  SetOptional(q, "card_id", row.cardId);
  SetOptional(q, "login_forbidden", row.loginForbidden);
  SetOptional(q, "privileges", row.privileges);
}

// Locks the row as read and refuses when another terminal deleted or
// changed it meanwhile. Runs inside the caller's transaction.
void LockUnchanged(TTransaction &transaction, const TUserRow &asRead) {
  auto q = fmDM().NewAppQuery(&transaction);
  q->SetSQL(kLockOne);
  q->SetText("login_id", asRead.loginId);
  q->Open();
  if (q->Eof()) throw EUserRowChanged(Format(kRowDeleted, {asRead.loginId}));
  // Only the written columns are compared: the last-login columns, which change at every login,
  // may differ without refusing the change.
  if (!UserRowFrom(*q).SameWrittenColumns(asRead))
    throw EUserRowChanged(Format(kRowChanged, {asRead.loginId}));
}

// Runs work in one transaction: committed when it returns, rolled back when
// it throws.
template <class Work>
void InTransaction(Work work) {
  auto transaction = fmDM().NewTransaction(fmDM().AppDB());
  try {
    work(*transaction);
  } catch (...) {
    transaction->Rollback();
    throw;
  }
  // Commits only after the work has returned without throwing.
  transaction->Commit();
}

TUserRow ReadBack(const QString &loginId) {
  std::optional<TUserRow> row = TUserTable::Read(loginId);
  // A row gone between the write and this read is reported as deleted.
  if (!row) throw EUserRowChanged(Format(kRowDeleted, {loginId}));
  return *row;
}
}  // namespace

bool TUserRow::SameWrittenColumns(const TUserRow &other) const {
  // Optionals compare equal only when both are empty or both hold equal values.
  return loginId == other.loginId && passwd == other.passwd && userName == other.userName &&
         cardId == other.cardId && loginForbidden == other.loginForbidden &&
         privileges == other.privileges;
}

QList<TUserRow> TUserTable::LoadAll() {
  QList<TUserRow> rows;
  auto q = fmDM().NewAppQuery();
  q->SetSQL(kSelectAll);
  q->Open();
  for (; !q->Eof(); q->Next()) rows.append(UserRowFrom(*q));
  return rows;
}

std::optional<TUserRow> TUserTable::Read(const QString &loginId) {
  auto q = fmDM().NewAppQuery();
  q->SetSQL(kSelectOne);
  q->SetText("login_id", loginId);
  q->Open();
  if (q->Eof()) return std::nullopt;
  return UserRowFrom(*q);
}

bool TUserTable::IsAdminName(const QString &loginId) {
  auto q = fmDM().NewAppQuery();
  q->SetSQL(kIsAdminName);
  q->SetText("login_id", loginId);
  q->Open();
  // The server yields 1 when the comparison holds under utf8mb4_general_ci, which ignores letter
  // case, so "ADMIN" also gives 1.
  return q->AsInt("same") == 1;
}

TUserRow TUserTable::Insert(const TUserRow &row) {
  auto q = fmDM().NewAppQuery();
  q->SetSQL(kInsert);
  BindWrittenColumns(*q, row);
  q->ExecSQL();
  // Insert takes no lock and makes no comparison; the caller gets the row as the server stored it.
  return ReadBack(row.loginId);
}

TUserRow TUserTable::Update(const TUserRow &asRead, const TUserRow &changed) {
  InTransaction([&](TTransaction &transaction) {
    LockUnchanged(transaction, asRead);
    auto q = fmDM().NewAppQuery(&transaction);
    q->SetSQL(kUpdate);
    // This binds changed.loginId, which the next line replaces, so a name altered in changed never
    // reaches the where clause.
    BindWrittenColumns(*q, changed);
    // The login name is never changed after creation.
    q->SetText("login_id", asRead.loginId);
    q->ExecSQL();
  });
  // Read after the commit, outside the transaction.
  return ReadBack(asRead.loginId);
}

void TUserTable::Delete(const TUserRow &asRead) {
  InTransaction([&](TTransaction &transaction) {
    // The same lock and comparison as in Update, so a row edited on another terminal is not
    // deleted.
    LockUnchanged(transaction, asRead);
    auto q = fmDM().NewAppQuery(&transaction);
    q->SetSQL(kDelete);
    q->SetText("login_id", asRead.loginId);
    q->ExecSQL();
  });
}
