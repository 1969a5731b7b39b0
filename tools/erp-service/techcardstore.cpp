/*
 * Applies one parameter update to a tech card inside a single MySQL transaction. Update opens a
 * fresh connection and turns autocommit off. It reads and locks the card's row through ReadLocked,
 * merges the request's members into the stored JSON with SetJsonMembers and writes the row back.
 * It then hands over to RecordAndCommit, which inserts the ct_param_change row and commits. Every
 * statement runs through Execute with its values held in a TBindings, and every failure maps to a
 * TStoreResult kind with a text for the user.
 */
#include "erp-service/techcardstore.h"

#include <mysql.h>

#include <algorithm>
#include <deque>
#include <memory>
#include <optional>
#include <vector>

#include "erp-service/answers.h"
#include "erp-service/jsonmembers.h"

namespace erpservice {

namespace {

constexpr const char *kErrNoSuchCard = "工艺单不存在";
constexpr const char *kErrNotAnObject = "工艺单的参数不是JSON对象，无法修改";
constexpr const char *kErrDatabase = "ERP数据库错误：";

constexpr unsigned kConnectTimeoutSeconds = 10;

// These deleters let unique_ptr close the connection and the statements on every return path.
struct TMysqlCloser {
  void operator()(MYSQL *db) const { mysql_close(db); }
};
struct TStmtCloser {
  void operator()(MYSQL_STMT *stmt) const { mysql_stmt_close(stmt); }
};
using TConnection = std::unique_ptr<MYSQL, TMysqlCloser>;
using TStatementHandle = std::unique_ptr<MYSQL_STMT, TStmtCloser>;

TStoreResult Failed(TStoreResult::TKind kind, std::string error) {
  return TStoreResult{kind, std::move(error)};
}

// The client's message is prefixed with kErrDatabase, so the user sees it as a database failure.
TStoreResult DatabaseError(const char *message) {
  return Failed(TStoreResult::TKind::DatabaseError, std::string(kErrDatabase) + message);
}

// Bound input values of one statement; the texts live as long as the
// statement runs (deque: no reallocation moves them).
class TBindings {
 public:
  // Each bind points into m_texts. A deque keeps element addresses stable across push_back, and a
  // vector's reallocation would not. Values are bound in call order, so callers must add them in
  // the order of the SQL's placeholders.
  void AddText(std::string text) {
    m_texts.push_back(std::move(text));
    MYSQL_BIND bind{};
    bind.buffer_type = MYSQL_TYPE_STRING;
    bind.buffer = m_texts.back().data();
    bind.buffer_length = m_texts.back().size();
    m_binds.push_back(bind);
  }
  // No length is set, since a LONGLONG buffer has a fixed size. The deque keeps &back() valid for
  // later adds.
  void AddInteger(int64_t value) {
    m_integers.push_back(value);
    MYSQL_BIND bind{};
    bind.buffer_type = MYSQL_TYPE_LONGLONG;
    bind.buffer = &m_integers.back();
    m_binds.push_back(bind);
  }
  // The pointer is valid only until the next Add, because push_back can reallocate m_binds.
  MYSQL_BIND *Data() { return m_binds.data(); }

 private:
  std::deque<std::string> m_texts;
  std::deque<int64_t> m_integers;
  std::vector<MYSQL_BIND> m_binds;
};

// Reads the card's row and keeps it locked until the commit, so two
// requests for one card apply one after the other.
constexpr const char *kSelectCard =
    "SELECT parameters_json FROM ct_technology WHERE id = ? FOR UPDATE";
// The placeholders are the new JSON, updated_at and id, and Update binds them in that order.
constexpr const char *kUpdateCard =
    "UPDATE ct_technology SET parameters_json = ?, updated_at = ? WHERE id = ?";

// The record's params hold only the requested members, not p_name or p_updated_at.
constexpr const char *kInsertChange =
    "INSERT INTO ct_param_change (tech_id, p_name, params, update_at) VALUES (?, ?, ?, ?)";

// The members set, as a JSON object in request order: {"p16":"红"}.
std::string ParamsJson(const TUpdateRequest &request) {
  // json.size() > 1 means a member has already been written. Example: params p16=红, p133=蓝 give
  // {"p16":"红","p133":"蓝"}.
  std::string json = "{";
  for (const auto &[name, value] : request.params) {
    if (json.size() > 1) json += ",";
    json += JsonString(name) + ":" + JsonString(value);
  }
  return json + "}";
}

// Runs a prepared statement; returns false with the client's message.
bool Execute(MYSQL *db, const std::string &text, TBindings &bindings, MYSQL_STMT **out,
             std::string &error) {
  *out = mysql_stmt_init(db);
  // *out is set even on failure, so the caller can wrap and close the statement.
  if (!*out) {
    error = mysql_error(db);
    return false;
  }
  // The chain stops at the first failing step. Its message is read from the statement before the
  // caller closes it.
  if (mysql_stmt_prepare(*out, text.data(), text.size()) != 0 ||
      mysql_stmt_bind_param(*out, bindings.Data()) != 0 || mysql_stmt_execute(*out) != 0) {
    error = mysql_stmt_error(*out);
    return false;
  }
  return true;
}

// The card's parameters_json (NULL reads as empty), locked; found is false
// when there is no such card.
struct TCardRow {
  bool found = false;
  std::string json;
  std::string error;  // the client's message when the read failed
};

TCardRow ReadLocked(MYSQL *db, int64_t techId) {
  TCardRow row;
  TBindings bindings;
  bindings.AddInteger(techId);
  MYSQL_STMT *raw = nullptr;
  const bool executed = Execute(db, kSelectCard, bindings, &raw, row.error);
  // The statement is wrapped before the result is checked, so one that failed to prepare or
  // execute is closed too.
  TStatementHandle select(raw);
  if (!executed) return row;
  // This makes mysql_stmt_store_result fill in each column's max_length, so the buffer below fits
  // the longest stored JSON.
  const my_bool updateMaxLength = 1;
  mysql_stmt_attr_set(select.get(), STMT_ATTR_UPDATE_MAX_LENGTH, &updateMaxLength);
  if (mysql_stmt_store_result(select.get()) != 0) {
    row.error = mysql_stmt_error(select.get());
    return row;
  }
  // No row: found stays false and error stays empty, which Update reads as NoSuchCard.
  if (mysql_stmt_num_rows(select.get()) == 0) return row;
  std::unique_ptr<MYSQL_RES, decltype(&mysql_free_result)> meta(
      mysql_stmt_result_metadata(select.get()), &mysql_free_result);
  // The buffer is the longest value plus one byte; without metadata it is one byte. Example: a
  // 120-byte JSON gives a 121-byte buffer.
  std::string buffer(meta ? mysql_fetch_field_direct(meta.get(), 0)->max_length + 1 : 1, '\0');
  unsigned long length = 0;
  my_bool isNull = 0;
  MYSQL_BIND result{};
  result.buffer_type = MYSQL_TYPE_STRING;
  result.buffer = buffer.data();
  result.buffer_length = buffer.size();
  result.length = &length;
  result.is_null = &isNull;
  // A bind failure becomes 1, so it takes the error branch below.
  const int fetched = mysql_stmt_bind_result(select.get(), &result) != 0
                          ? 1
                          : mysql_stmt_fetch(select.get());
  // Truncation is accepted: the row still counts as found, and the copy below keeps at most the
  // buffer's size.
  if (fetched != 0 && fetched != MYSQL_DATA_TRUNCATED) {
    row.error = mysql_stmt_error(select.get());
    return row;
  }
  row.found = true;
  // length is the full value's length and can exceed the buffer after truncation, hence the min.
  if (!isNull) row.json.assign(buffer.data(), std::min<size_t>(length, buffer.size()));
  return row;
}

// The members the request sets, then the modifier and the update time.
std::vector<TJsonMember> MembersOf(const TUpdateRequest &request, int64_t updatedAt) {
  std::vector<TJsonMember> members;
  // Values become JSON strings. p_updated_at is written as a bare number, so it reads like the
  // updated_at column.
  for (const auto &[name, value] : request.params) members.push_back({name, JsonString(value)});
  members.push_back({"p_name", JsonString(request.pName)});
  members.push_back({"p_updated_at", std::to_string(updatedAt)});  // a number, like updated_at
  return members;
}

// Inserts the change's record and commits it with the UPDATE before it.
TStoreResult RecordAndCommit(MYSQL *db, const TUpdateRequest &request, int64_t updatedAt) {
  // Values are added in the order of kInsertChange's placeholders: tech_id, p_name, params,
  // update_at.
  TBindings bindings;
  bindings.AddInteger(request.techId);
  bindings.AddText(request.pName);
  bindings.AddText(ParamsJson(request));
  bindings.AddInteger(updatedAt);
  MYSQL_STMT *raw = nullptr;
  std::string error;
  const bool inserted = Execute(db, kInsertChange, bindings, &raw, error);
  TStatementHandle insert(raw);
  if (!inserted) return DatabaseError(error.c_str());
  // This commits the earlier UPDATE and this INSERT together, which also releases the row lock
  // that ReadLocked's SELECT ... FOR UPDATE took.
  if (mysql_commit(db) != 0) return DatabaseError(mysql_error(db));
  return {TStoreResult::TKind::Updated, {}};
}

}  // namespace

TTechCardStore::TTechCardStore(TDbSettings settings) : m_settings(std::move(settings)) {}

TStoreResult TTechCardStore::Update(const TUpdateRequest &request, int64_t updatedAt) const {
  TConnection db(mysql_init(nullptr));
  if (!db) return DatabaseError("out of memory");
  // utf8mb4 lets four-byte characters in names and values travel intact.
  mysql_optionsv(db.get(), MYSQL_SET_CHARSET_NAME, "utf8mb4");
  mysql_optionsv(db.get(), MYSQL_OPT_CONNECT_TIMEOUT, &kConnectTimeoutSeconds);
  // A non-empty socket wins: the host is then passed as null and the socket path is used.
  const bool viaSocket = !m_settings.socket.empty();
  if (!mysql_real_connect(db.get(), viaSocket ? nullptr : m_settings.host.c_str(),
                          m_settings.user.c_str(), m_settings.password.c_str(),
                          m_settings.database.c_str(), m_settings.port,
                          viaSocket ? m_settings.socket.c_str() : nullptr, 0))
    return DatabaseError(mysql_error(db.get()));

  // The change and its record commit together: closing the connection
  // without COMMIT rolls both back.
  if (mysql_autocommit(db.get(), 0) != 0) return DatabaseError(mysql_error(db.get()));

  const TCardRow row = ReadLocked(db.get(), request.techId);
  if (!row.error.empty()) return DatabaseError(row.error.c_str());
  if (!row.found) return Failed(TStoreResult::TKind::NoSuchCard, kErrNoSuchCard);
  // A NULL or empty parameters_json arrives here as an empty text. When SetJsonMembers gives no
  // value, the result is NotAnObject.
  const std::optional<std::string> json = SetJsonMembers(row.json, MembersOf(request, updatedAt));
  if (!json) return Failed(TStoreResult::TKind::NotAnObject, kErrNotAnObject);

  TBindings bindings;
  bindings.AddText(*json);
  bindings.AddInteger(updatedAt);
  bindings.AddInteger(request.techId);
  MYSQL_STMT *raw = nullptr;
  std::string error;
  const bool executed = Execute(db.get(), kUpdateCard, bindings, &raw, error);
  TStatementHandle update(raw);
  if (!executed) return DatabaseError(error.c_str());
  // The UPDATE is still uncommitted here; RecordAndCommit commits it together with the record.
  return RecordAndCommit(db.get(), request, updatedAt);
}

}  // namespace erpservice
