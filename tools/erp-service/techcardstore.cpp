#include "erp-service/techcardstore.h"

#include <mysql.h>

#include <deque>
#include <memory>
#include <vector>

#include "erp-service/answers.h"

namespace erpservice {

namespace {

constexpr const char *kErrNoSuchCard = "工艺单不存在";
constexpr const char *kErrNotAnObject = "工艺单的参数不是JSON对象，无法修改";
constexpr const char *kErrDatabase = "ERP数据库错误：";

constexpr unsigned kConnectTimeoutSeconds = 10;

// An empty or NULL parameters_json counts as an empty object; any other
// text must be a JSON object, or the row is left alone (JSON_SET on an
// array or on invalid text would store nonsense or NULL).
constexpr const char *kCurrentJson = "COALESCE(NULLIF(parameters_json, ''), '{}')";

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

TStoreResult DatabaseError(const char *message) {
  return Failed(TStoreResult::TKind::DatabaseError, std::string(kErrDatabase) + message);
}

// Bound input values of one statement; the texts live as long as the
// statement runs (deque: no reallocation moves them).
class TBindings {
 public:
  void AddText(std::string text) {
    m_texts.push_back(std::move(text));
    MYSQL_BIND bind{};
    bind.buffer_type = MYSQL_TYPE_STRING;
    bind.buffer = m_texts.back().data();
    bind.buffer_length = m_texts.back().size();
    m_binds.push_back(bind);
  }
  void AddInteger(int64_t value) {
    m_integers.push_back(value);
    MYSQL_BIND bind{};
    bind.buffer_type = MYSQL_TYPE_LONGLONG;
    bind.buffer = &m_integers.back();
    m_binds.push_back(bind);
  }
  MYSQL_BIND *Data() { return m_binds.data(); }

 private:
  std::deque<std::string> m_texts;
  std::deque<int64_t> m_integers;
  std::vector<MYSQL_BIND> m_binds;
};

std::string JsonPath(const std::string &member) {
  // Member names are letters, digits and "_" (checked when parsing).
  return "$.\"" + member + "\"";
}

std::string UpdateStatementText(size_t memberCount) {
  std::string text = "UPDATE ct_technology SET parameters_json = JSON_SET(";
  text += kCurrentJson;
  for (size_t i = 0; i < memberCount; ++i) text += ", ?, ?";
  // JSON_TYPE() raises an error on invalid text, hence the CASE.
  text += "), updated_at = ? WHERE id = ? AND CASE WHEN JSON_VALID(";
  text += kCurrentJson;
  text += ") THEN JSON_TYPE(";
  text += kCurrentJson;
  text += ") END = 'OBJECT'";
  return text;
}

constexpr const char *kInsertChange =
    "INSERT INTO ct_param_change (tech_id, p_name, params, update_at) VALUES (?, ?, ?, ?)";

// The members set, as a JSON object in request order: {"p16":"红"}.
std::string ParamsJson(const TUpdateRequest &request) {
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
  if (!*out) {
    error = mysql_error(db);
    return false;
  }
  if (mysql_stmt_prepare(*out, text.data(), text.size()) != 0 ||
      mysql_stmt_bind_param(*out, bindings.Data()) != 0 || mysql_stmt_execute(*out) != 0) {
    error = mysql_stmt_error(*out);
    return false;
  }
  return true;
}

// Inserts the change's record and commits it with the UPDATE before it.
TStoreResult RecordAndCommit(MYSQL *db, const TUpdateRequest &request, int64_t updatedAt) {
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
  if (mysql_commit(db) != 0) return DatabaseError(mysql_error(db));
  return {TStoreResult::TKind::Updated, {}};
}

}  // namespace

TTechCardStore::TTechCardStore(TDbSettings settings) : m_settings(std::move(settings)) {}

TStoreResult TTechCardStore::Update(const TUpdateRequest &request, int64_t updatedAt) const {
  TConnection db(mysql_init(nullptr));
  if (!db) return DatabaseError("out of memory");
  mysql_optionsv(db.get(), MYSQL_SET_CHARSET_NAME, "utf8mb4");
  mysql_optionsv(db.get(), MYSQL_OPT_CONNECT_TIMEOUT, &kConnectTimeoutSeconds);
  const bool viaSocket = !m_settings.socket.empty();
  // CLIENT_FOUND_ROWS: the affected-row count is the matched rows, so a
  // repeated identical change still counts as "card found".
  if (!mysql_real_connect(db.get(), viaSocket ? nullptr : m_settings.host.c_str(),
                          m_settings.user.c_str(), m_settings.password.c_str(),
                          m_settings.database.c_str(), m_settings.port,
                          viaSocket ? m_settings.socket.c_str() : nullptr, CLIENT_FOUND_ROWS))
    return DatabaseError(mysql_error(db.get()));

  // The change and its record commit together: closing the connection
  // without COMMIT rolls both back.
  if (mysql_autocommit(db.get(), 0) != 0) return DatabaseError(mysql_error(db.get()));

  TBindings bindings;
  for (const auto &[name, value] : request.params) {
    bindings.AddText(JsonPath(name));
    bindings.AddText(value);
  }
  bindings.AddText(JsonPath("p_name"));
  bindings.AddText(request.pName);
  bindings.AddText(JsonPath("p_updated_at"));
  bindings.AddInteger(updatedAt);  // a JSON number, like updated_at
  bindings.AddInteger(updatedAt);
  bindings.AddInteger(request.techId);

  MYSQL_STMT *raw = nullptr;
  std::string error;
  const bool executed =
      Execute(db.get(), UpdateStatementText(request.params.size() + 2), bindings, &raw, error);
  TStatementHandle update(raw);
  if (!executed) return DatabaseError(error.c_str());
  if (mysql_stmt_affected_rows(update.get()) > 0)
    return RecordAndCommit(db.get(), request, updatedAt);

  // Nothing matched: tell an unknown card from one whose JSON is unusable.
  TBindings idOnly;
  idOnly.AddInteger(request.techId);
  const bool found =
      Execute(db.get(), "SELECT id FROM ct_technology WHERE id = ?", idOnly, &raw, error);
  TStatementHandle select(raw);
  if (!found || mysql_stmt_store_result(select.get()) != 0)
    return DatabaseError(found ? mysql_stmt_error(select.get()) : error.c_str());
  if (mysql_stmt_num_rows(select.get()) == 0)
    return Failed(TStoreResult::TKind::NoSuchCard, kErrNoSuchCard);
  return Failed(TStoreResult::TKind::NotAnObject, kErrNotAnObject);
}

}  // namespace erpservice
