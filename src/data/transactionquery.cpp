/*
 * Runs SQL with ":name" parameters as MySQL server-side prepared statements, either on the link of
 * a transaction the caller gives or on one the query owns. The setters store typed values in a map
 * keyed by name. Open and ExecSQL run their step through guarded, which calls execute (start the
 * transaction, prepare, bind, mysql_stmt_execute). Open then has openResult bind column buffers
 * and read the first row; ExecSQL drains the results and commits an owned transaction. A prepared
 * handle is reused while its link and that link's generation stay the same, so a reconnect forces
 * a fresh prepare. The getters convert the current row's column buffers on demand.
 */
#include "data/transactionquery.h"

#include <mysql.h>

#include <QTimeZone>
#include <cstring>
#include <functional>
#include <map>
#include <optional>

#include "core/format.h"
#include "core/runlog.h"
#include "data/connectionerrors.h"
#include "data/dbconnection.h"
#include "data/erpstatementrecorder.h"
#include "data/sqlparams.h"
#include "data/transaction.h"

namespace {

// A bound parameter value. Text and blobs keep their bytes here so the
// MYSQL_BIND can point into them for the duration of the execution.
struct ParamValue {
  // Unset marks an entry that exists in the map but has no value; bindParams rejects it just as it
  // rejects a name that was never set.
  enum Kind { Unset, Null, Int, Double, Text, Blob, DateTime, Date } kind = Unset;
  qint64 i = 0;
  double d = 0;
  // Holds Text and Blob bytes; the parameter bind points at data(), so the array must not change
  // between bindParams and the execution.
  QByteArray bytes;
  MYSQL_TIME time{};
};

// Milliseconds become microseconds: 12:30:05.250 gives second 5 and second_part 250000.
MYSQL_TIME toMysqlTime(const QDate &date, const QTime &time, enum_mysql_timestamp_type type) {
  MYSQL_TIME t{};
  t.year = unsigned(date.year());
  t.month = unsigned(date.month());
  t.day = unsigned(date.day());
  t.hour = unsigned(time.hour());
  t.minute = unsigned(time.minute());
  t.second = unsigned(time.second());
  t.second_part = (unsigned long)(time.msec()) * 1000;
  t.time_type = type;
  return t;
}

// YEAR counts as an integer, so such columns are fetched into a long long, not as text.
bool isIntegerType(enum_field_types t) {
  return t == MYSQL_TYPE_TINY || t == MYSQL_TYPE_SHORT || t == MYSQL_TYPE_LONG ||
         t == MYSQL_TYPE_INT24 || t == MYSQL_TYPE_LONGLONG || t == MYSQL_TYPE_YEAR;
}
bool isRealType(enum_field_types t) { return t == MYSQL_TYPE_FLOAT || t == MYSQL_TYPE_DOUBLE; }
// NEWDATE is accepted here, and openResult binds it with the DATE buffer type.
bool isTimeType(enum_field_types t) {
  return t == MYSQL_TYPE_DATE || t == MYSQL_TYPE_DATETIME || t == MYSQL_TYPE_TIMESTAMP ||
         t == MYSQL_TYPE_TIME || t == MYSQL_TYPE_NEWDATE;
}
bool isBinary(const MYSQL_FIELD &f) {
  return f.charsetnr == 63 && (f.type == MYSQL_TYPE_BLOB || f.type == MYSQL_TYPE_TINY_BLOB ||
                               f.type == MYSQL_TYPE_MEDIUM_BLOB || f.type == MYSQL_TYPE_LONG_BLOB ||
                               f.type == MYSQL_TYPE_VAR_STRING || f.type == MYSQL_TYPE_STRING);
}

// Initial buffer of a text column of a streamed result; longer values are
// fetched again in full (mysql_stmt_fetch_column) and the buffer grows.
constexpr unsigned long kInitialTextBuffer = 256;

// One result column. Its MYSQL_BIND points into these fields, so the columns vector must not
// reallocate once mysql_stmt_bind_result has run; openResult sizes it once per result set. For
// text and blob values, length holds the real byte count, and error is set by the client when the
// value did not fit in text.
struct Column {
  std::string name;
  enum_field_types type = MYSQL_TYPE_NULL;
  bool isUnsigned = false;
  bool binary = false;
  // Fetch targets.
  long long i = 0;
  double d = 0;
  MYSQL_TIME time{};
  std::string text;
  unsigned long length = 0;
  my_bool isNull = 0;
  my_bool error = 0;
};

}  // namespace

struct TTransactionQuery::Impl {
  TDbConnection &connection;
  // Exactly one of given and own is used; own is only created when no transaction was passed in.
  TTransaction *given = nullptr;
  std::unique_ptr<TTransaction> own;

  QString sql;
  TParsedSql parsed;
  // std::less<> allows lookup without a std::string, although param() builds one anyway because
  // operator[] may insert.
  std::map<std::string, ParamValue, std::less<>> params;

  // A handle is reusable only when stmtLink and stmtGeneration still match the link, because a
  // reconnected link has a new generation and the old handle belongs to the dead session.
  MYSQL_STMT *stmt = nullptr;
  TDbLink *stmtLink = nullptr;
  quint64 stmtGeneration = 0;
  bool forwardOnly = false;

  // active and eof together decide whether a current row exists (see column()).
  bool active = false;  // a result set is open
  bool eof = true;
  std::vector<Column> columns;
  std::vector<MYSQL_BIND> resultBinds;
  // Kept as members because the client reads these arrays when mysql_stmt_execute runs, after
  // bindParams has returned.
  std::vector<MYSQL_BIND> paramBinds;
  std::vector<my_bool> paramNulls;
  std::vector<unsigned long> paramLengths;
  quint64 rowsAffected = 0;
  quint64 lastInsertId = 0;

  Impl(TDbConnection &c, TTransaction *t) : connection(c), given(t) {
    if (!given) own = std::make_unique<TTransaction>(connection);
  }

  // Every transaction access goes through here, so the rest of Impl does not care whether the
  // transaction is owned.
  TTransaction &transaction() const { return given ? *given : *own; }

  // Clearing stmtLink also makes drainResults treat the query as having nothing left on the
  // server.
  void freeStatement() {
    if (stmt) mysql_stmt_close(stmt);
    stmt = nullptr;
    stmtLink = nullptr;
  }

  // Debug builds trace every statement; release builds evaluate nothing.
  void log(const char *event, const QString &message) const {
#ifndef NDEBUG
    LogDebug(Format(QStringLiteral("DATABASE > %s: [%s] %s"),
                    {connection.DatabaseName(), QString::fromLatin1(event), message}));
#else
    Q_UNUSED(event);
    Q_UNUSED(message);
#endif
  }

  // Reads the error from stmt itself, so it must be called before freeStatement.
  [[noreturn]] void throwStmtError(const QString &context = {}) {
    const int code = int(mysql_stmt_errno(stmt));
    QString text = QString::fromUtf8(mysql_stmt_error(stmt));
    if (!context.isEmpty()) text = context + QStringLiteral(": ") + text;
    throw SqlErrorOf(connection.ComponentName(), code, text,
                     QString::fromLatin1(mysql_stmt_sqlstate(stmt)));
  }

  // The link this statement runs on: the transaction's.
  TDbLink &link() {
    TTransaction &t = transaction();
    // Starts the transaction lazily: a query takes a link and sends START TRANSACTION only when
    // its first statement runs.
    if (!t.Active()) t.StartTransaction();
    return *t.Link();
  }

  void prepare(TDbLink &l) {
    // Reuses the prepared handle for repeated executions on the same session; any other case
    // closes it and prepares again.
    if (stmt && stmtLink == &l && stmtGeneration == l.Generation()) return;
    freeStatement();
    stmt = mysql_stmt_init(l.Handle());
    if (!stmt) l.ThrowLastError();
    stmtLink = &l;
    stmtGeneration = l.Generation();
    log("Prepare", sql);
    // The recording happens before mysql_stmt_prepare, so a statement that fails to prepare is
    // recorded as well.
    RecordPreparedStatement(connection.ComponentName(), parsed.text);
    if (mysql_stmt_prepare(stmt, parsed.text.constData(), (unsigned long)parsed.text.size()) != 0)
      throwStmtError();
  }

  void bindParams() {
    const size_t n = parsed.names.size();
    // Compares the names the parser found with the placeholder count the server reports for the
    // prepared text.
    if (n != mysql_stmt_param_count(stmt))
      throw EDataError(QStringLiteral("parameter count mismatch in: ") + sql);
    if (n == 0) return;
    // The client reads these at execution time: they live in the query.
    std::vector<MYSQL_BIND> &binds = paramBinds;
    std::vector<my_bool> &nulls = paramNulls;
    std::vector<unsigned long> &lengths = paramLengths;
    // assign resets every slot, so nothing from the previous execution's binds carries over.
    binds.assign(n, MYSQL_BIND{});
    nulls.assign(n, 0);
    lengths.assign(n, 0);
    for (size_t k = 0; k < n; ++k) {
      auto it = params.find(parsed.names[k]);
      if (it == params.end() || it->second.kind == ParamValue::Unset)
        throw EDataError(QStringLiteral("parameter :%1 has no value")
                             .arg(QString::fromStdString(parsed.names[k])));
      ParamValue &v = it->second;
      MYSQL_BIND &b = binds[k];
      std::memset(&b, 0, sizeof b);
      switch (v.kind) {
        case ParamValue::Null:
          b.buffer_type = MYSQL_TYPE_NULL;
          nulls[k] = 1;
          // NULL is signalled through is_null; the buffer stays empty.
          b.is_null = &nulls[k];
          break;
        case ParamValue::Int:
          b.buffer_type = MYSQL_TYPE_LONGLONG;
          // The bind points straight into the map entry; std::map nodes do not move when other
          // names are inserted, so the address holds until the entry is changed.
          b.buffer = &v.i;
          break;
        case ParamValue::Double:
          b.buffer_type = MYSQL_TYPE_DOUBLE;
          b.buffer = &v.d;
          break;
        case ParamValue::Text:
        case ParamValue::Blob:
          b.buffer_type = v.kind == ParamValue::Text ? MYSQL_TYPE_STRING : MYSQL_TYPE_BLOB;
          b.buffer = v.bytes.data();
          // length must point at storage that lives until execution, which is why lengths is a
          // member array and not a local.
          lengths[k] = (unsigned long)v.bytes.size();
          b.buffer_length = lengths[k];
          b.length = &lengths[k];
          break;
        case ParamValue::DateTime:
        case ParamValue::Date:
          b.buffer_type = v.kind == ParamValue::Date ? MYSQL_TYPE_DATE : MYSQL_TYPE_DATETIME;
          b.buffer = &v.time;
          break;
        case ParamValue::Unset:
          break;
      }
      // Only the parameter name is traced, never its value.
      log("ParamValue", QString::fromStdString(parsed.names[k]));
    }
    if (mysql_stmt_bind_param(stmt, binds.data()) != 0) throwStmtError();
  }

  void execute() {
    // Order matters: the link decides whether the cached handle is still usable, and binding needs
    // the prepared handle to check the parameter count.
    TDbLink &l = link();
    prepare(l);
    bindParams();
    log("Execute", sql);
    // Touch happens before execution, even if the execution then fails.
    connection.Touch();
    if (mysql_stmt_execute(stmt) != 0) throwStmtError();
    // Both values are read immediately after execution and keep the last execution's numbers until
    // the next one.
    rowsAffected = quint64(mysql_stmt_affected_rows(stmt));
    lastInsertId = quint64(mysql_stmt_insert_id(stmt));
  }

  // Binds the current result set's columns and reads the first row.
  bool openResult() {
    // No columns means no result set (an INSERT or UPDATE, for example); Open turns this into an
    // error.
    if (mysql_stmt_field_count(stmt) == 0) return false;
    // Streamed results leave the rows on the server, so the link is busy until they are drained.
    if (!forwardOnly) {
      // Buffered: the client learns every column's longest value, so the
      // text buffers are sized once and no value is ever fetched twice.
      my_bool updateMax = 1;
      // The attribute has to be set before mysql_stmt_store_result, since that call is what fills
      // max_length.
      mysql_stmt_attr_set(stmt, STMT_ATTR_UPDATE_MAX_LENGTH, &updateMax);
      if (mysql_stmt_store_result(stmt) != 0) throwStmtError(QStringLiteral("store"));
    }
    MYSQL_RES *meta = mysql_stmt_result_metadata(stmt);
    if (!meta) return false;
    const unsigned n = mysql_num_fields(meta);
    MYSQL_FIELD *fields = mysql_fetch_fields(meta);
    columns.assign(n, Column{});
    resultBinds.assign(n, MYSQL_BIND{});
    for (unsigned k = 0; k < n; ++k) {
      Column &c = columns[k];
      const MYSQL_FIELD &f = fields[k];
      c.name.assign(f.name, f.name_length);
      c.type = f.type;
      c.isUnsigned = (f.flags & UNSIGNED_FLAG) != 0;
      c.binary = isBinary(f);
      MYSQL_BIND &b = resultBinds[k];
      std::memset(&b, 0, sizeof b);
      b.is_null = &c.isNull;
      b.error = &c.error;
      b.length = &c.length;
      if (isIntegerType(f.type)) {
        b.buffer_type = MYSQL_TYPE_LONGLONG;
        b.buffer = &c.i;
        b.is_unsigned = c.isUnsigned;
      } else if (isRealType(f.type)) {
        b.buffer_type = MYSQL_TYPE_DOUBLE;
        b.buffer = &c.d;
      } else if (isTimeType(f.type)) {
        // The NEWDATE field type is bound with the DATE buffer type.
        b.buffer_type = f.type == MYSQL_TYPE_NEWDATE ? MYSQL_TYPE_DATE : f.type;
        b.buffer = &c.time;
      } else {
        // A buffered column whose longest value is 40 bytes gets 41 bytes. A streamed column
        // starts at 256 bytes, and refetchTruncated grows it. Nothing is ever smaller than 16
        // bytes.
        unsigned long size = forwardOnly ? kInitialTextBuffer : (unsigned long)(f.max_length) + 1;
        if (size < 16) size = 16;
        c.text.resize(size);
        b.buffer_type = c.binary ? MYSQL_TYPE_BLOB : MYSQL_TYPE_STRING;
        b.buffer = c.text.data();
        b.buffer_length = size;
      }
    }
    // The names have already been copied into std::string; the field array belongs to meta and
    // goes away with it.
    mysql_free_result(meta);
    if (mysql_stmt_bind_result(stmt, resultBinds.data()) != 0)
      throwStmtError(QStringLiteral("bind"));
    // active is set before the first fetch, so if that fetch throws, Close still drains the open
    // result.
    active = true;
    log("Fetch", sql);
    fetch();
    return true;
  }

  void fetch() {
    const int rc = mysql_stmt_fetch(stmt);
    // An empty result set leaves active true and eof true, so Eof() reports true immediately.
    if (rc == MYSQL_NO_DATA) {
      eof = true;
      return;
    }
    // A return of 1 is a hard fetch error; MYSQL_DATA_TRUNCATED still yields a row and is handled
    // below.
    if (rc == 1) throwStmtError(QStringLiteral("fetch"));
    eof = false;
    if (rc == MYSQL_DATA_TRUNCATED) refetchTruncated();
  }

  // Text longer than its buffer: grow the buffer, fetch the column again in
  // full, and keep the larger buffer bound for the following rows.
  void refetchTruncated() {
    bool rebind = false;
    for (unsigned k = 0; k < columns.size(); ++k) {
      Column &c = columns[k];
      MYSQL_BIND &b = resultBinds[k];
      // Only text and blob columns the client flagged as not fitting are fetched again; numbers,
      // times and NULLs are left alone.
      if (!c.error || c.isNull ||
          (b.buffer_type != MYSQL_TYPE_STRING && b.buffer_type != MYSQL_TYPE_BLOB))
        continue;
      const unsigned long needed = c.length + 1;
      // The buffer grows to at least double its size: a 256-byte buffer holding a 700-byte value
      // needs 701 and doubling gives 512, so it becomes 701.
      c.text.resize(std::max<unsigned long>(needed, (unsigned long)c.text.size() * 2));
      b.buffer = c.text.data();
      b.buffer_length = (unsigned long)c.text.size();
      // Offset 0 reads the whole value again into the grown buffer.
      if (mysql_stmt_fetch_column(stmt, &b, k, 0) != 0) throwStmtError();
      c.error = 0;
      rebind = true;
    }
    // One rebind covers every grown column, so later rows fetch into the larger buffers.
    if (rebind) rebindKeepingRow();
  }

  // Binding the result again resets every column's length to 0 in some
  // client versions (Connector/C 3.3.19, the Windows client): the row just
  // fetched keeps the lengths it was fetched with.
  void rebindKeepingRow() {
    std::vector<unsigned long> lengths;
    lengths.reserve(columns.size());
    for (const Column &c : columns) lengths.push_back(c.length);
    if (mysql_stmt_bind_result(stmt, resultBinds.data()) != 0) throwStmtError();
    for (size_t k = 0; k < columns.size(); ++k) columns[k].length = lengths[k];
  }

  // Ends the result sets of the last execution so the link can take the
  // next statement (a CALL leaves a status result behind its rows).
  void drainResults() {
    // When there is no handle, or its session is gone or was replaced, only the flags are reset
    // and nothing is sent to the server.
    if (!stmt || !stmtLink || !stmtLink->Connected() || stmtGeneration != stmtLink->Generation()) {
      active = false;
      eof = true;
      return;
    }
    mysql_stmt_free_result(stmt);
    // A procedure call can leave several results; each one is freed in turn, and an error stepping
    // to the next one stops the loop.
    while (mysql_stmt_more_results(stmt)) {
      if (mysql_stmt_next_result(stmt) != 0) break;
      mysql_stmt_free_result(stmt);
    }
    active = false;
    eof = true;
  }

  // The error rule shared by Open and ExecSQL.
  void guarded(const std::function<void()> &step) {
    try {
      step();
    } catch (const ESqlError &e) {
      // Lost after COMMIT was sent: the transaction has ended one way or
      // the other, and running the step again could write it twice.
      if (e.ResultUnknown()) {
        // The handle is freed so the next execution prepares again on whatever session the link
        // then has.
        freeStatement();
        active = false;
        eof = true;
        throw;
      }
      if (!e.IsLostConnection()) {
        // This rollback applies to a given transaction too, so its whole unit is undone before the
        // error reaches the caller.
        rollbackQuietly();
        throw;
      }
      // Only on a link the server has answered again: a server that is
      // still silent would make the repeat wait out another connect.
      const bool reopened = reconnectAfterLoss();
      // Inside a given transaction the unit is already lost, so the error is passed on. An owned
      // transaction is only retried when the reconnect succeeded.
      if (given || !reopened) throw;
      LogWarning(Format(QStringLiteral("数据库[%s]连接中断，重新连接后再次执行：%s"),
                        {connection.ComponentName(), e.NativeText()}));
      // The step runs at most once more. A second loss reconnects again but still throws, so a
      // failing server cannot cause repeated retries.
      try {
        step();
      } catch (const ESqlError &again) {
        if (again.ResultUnknown()) throw;
        if (again.IsLostConnection())
          reconnectAfterLoss();
        else
          rollbackQuietly();
        throw;
      }
    }
  }

  // True when the link is open again (its old session ended on the server).
  bool reconnectAfterLoss() {
    TTransaction &t = transaction();
    // The link that failed: the transaction's, else the one START
    // TRANSACTION was sent on (the first free link).
    TDbLink *l = t.Link() ? t.Link() : &connection.FreeLink();
    freeStatement();
    active = false;
    eof = true;
    // The dead session's transaction is dropped without sending COMMIT or ROLLBACK, since there is
    // nothing left to send them to.
    t.Abandon();
    if (!l) return false;
    try {
      l->Reconnect();
      return true;
    } catch (const ESqlError &) {
      // The server is still away: the next statement tries again.
      return false;
    }
  }

  // Draining first lets ROLLBACK go out on a link that may still have unread results. If the
  // rollback fails, the failure is logged and the transaction abandoned, so the original error
  // stays the one that is thrown.
  void rollbackQuietly() {
    try {
      drainResults();
      transaction().Rollback();
    } catch (const EKorvaneError &e) {
      LogWarning(
          Format(QStringLiteral("事务[%s]回滚失败：%s"), {transaction().Name(), e.Message()}));
      transaction().Abandon();
    }
  }

  // Every getter passes through here, so reading before Open, after the last row or after Close
  // throws EDataError.
  const Column &column(int index) const {
    if (!active || eof) throw EDataError(QStringLiteral("no current row in: ") + sql);
    if (index < 0 || size_t(index) >= columns.size())
      throw EDataError(QStringLiteral("field index %1 out of range in: %2").arg(index).arg(sql));
    return columns[size_t(index)];
  }

  // operator[] creates the entry when the name is new; each setter then assigns its kind.
  ParamValue &param(const char *name) { return params[std::string(name)]; }
};

TTransactionQuery::TTransactionQuery(TDbConnection &connection, TTransaction *transaction)
    : d(std::make_unique<Impl>(connection, transaction)) {}

// Close commits an owned transaction. Its errors are only logged, because a destructor must not
// throw.
TTransactionQuery::~TTransactionQuery() {
  try {
    Close();
  } catch (const EKorvaneError &e) {
    LogError(e.Message());
  }
  // The handle is closed before the members are destroyed, and own is destroyed with Impl
  // afterwards.
  d->freeStatement();
  // The own transaction (if still active) commits in its destructor.
}

// The old handle is freed so the next execution prepares the new text. Parameter values are kept,
// because the map is not cleared.
void TTransactionQuery::SetSQL(const QString &sql) {
  if (d->active) Close();
  d->freeStatement();
  d->sql = sql;
  d->parsed = ParseNamedParameters(sql.toUtf8());
}

QString TTransactionQuery::SQL() const { return d->sql; }

// QString values are sent as UTF-8 bytes.
void TTransactionQuery::SetText(const char *name, const QString &value) {
  ParamValue &p = d->param(name);
  p.kind = ParamValue::Text;
  p.bytes = value.toUtf8();
}

void TTransactionQuery::SetUtf8(const char *name, std::string_view value) {
  ParamValue &p = d->param(name);
  p.kind = ParamValue::Text;
  p.bytes = QByteArray(value.data(), qsizetype(value.size()));
}

void TTransactionQuery::SetInt(const char *name, qint64 value) {
  ParamValue &p = d->param(name);
  p.kind = ParamValue::Int;
  p.i = value;
}

void TTransactionQuery::SetDouble(const char *name, double value) {
  ParamValue &p = d->param(name);
  p.kind = ParamValue::Double;
  p.d = value;
}

void TTransactionQuery::SetDateTime(const char *name, const QDateTime &value) {
  // An invalid QDateTime is bound as NULL rather than as a zero date.
  if (!value.isValid()) return SetNull(name);
  ParamValue &p = d->param(name);
  p.kind = ParamValue::DateTime;
  p.time = toMysqlTime(value.date(), value.time(), MYSQL_TIMESTAMP_DATETIME);
}

void TTransactionQuery::SetDate(const char *name, const QDate &value) {
  if (!value.isValid()) return SetNull(name);
  ParamValue &p = d->param(name);
  p.kind = ParamValue::Date;
  // A date is stored with a midnight time and the DATE timestamp type.
  p.time = toMysqlTime(value, QTime(0, 0), MYSQL_TIMESTAMP_DATE);
}

void TTransactionQuery::SetBlob(const char *name, const QByteArray &value) {
  ParamValue &p = d->param(name);
  p.kind = ParamValue::Blob;
  p.bytes = value;
}

void TTransactionQuery::SetNull(const char *name) { d->param(name).kind = ParamValue::Null; }

// Bool becomes 0 or 1 through toLongLong. Any type not listed, for example QString or QTime, is
// sent as its toString() text.
void TTransactionQuery::SetValue(const char *name, const QVariant &value) {
  if (!value.isValid() || value.isNull()) return SetNull(name);
  switch (value.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::Short:
    case QMetaType::Bool:
      return SetInt(name, value.toLongLong());
    case QMetaType::Double:
    case QMetaType::Float:
      return SetDouble(name, value.toDouble());
    case QMetaType::QDate:
      return SetDate(name, value.toDate());
    case QMetaType::QDateTime:
      return SetDateTime(name, value.toDateTime());
    case QMetaType::QByteArray:
      return SetBlob(name, value.toByteArray());
    default:
      return SetText(name, value.toString());
  }
}

void TTransactionQuery::Open() {
  // Closing first ends the previous result and commits an owned transaction, so each Open on an
  // owned query starts a fresh transaction.
  if (d->active) Close();
  d->guarded([this] {
    d->execute();
    if (!d->openResult())
      throw EDataError(QStringLiteral("the statement returned no rows to open: ") + d->sql);
  });
}

void TTransactionQuery::ExecSQL() {
  if (d->active) Close();
  d->guarded([this] {
    d->execute();
    d->drainResults();
    // The commit runs inside the guarded step, so a failure there goes through the same error rule
    // as the statement.
    if (!d->given && d->own->Active()) d->own->Commit();
  });
}

void TTransactionQuery::Close() {
  if (d->active) d->drainResults();
  // An owned transaction is committed even when no result is open, for example after ExecSQL
  // failed partway through.
  if (!d->given && d->own && d->own->Active()) d->own->Commit();
}

bool TTransactionQuery::Active() const { return d->active; }
// With no result open, Eof() is true, so a read loop over a closed query does not run.
bool TTransactionQuery::Eof() const { return !d->active || d->eof; }

void TTransactionQuery::Next() {
  // At the end of the rows, or with nothing open, Next() does nothing instead of throwing.
  if (!d->active || d->eof) return;
  d->fetch();
}

// Frees the current rows, then skips results that have no columns, such as a CALL's status result,
// and opens the first one that has columns. rc greater than 0 is an error; rc less than 0 means
// there are no more results.
bool TTransactionQuery::NextResultSet() {
  if (!d->stmt || !d->active) return false;
  mysql_stmt_free_result(d->stmt);
  d->active = false;
  d->eof = true;
  while (mysql_stmt_more_results(d->stmt)) {
    const int rc = mysql_stmt_next_result(d->stmt);
    if (rc > 0) d->throwStmtError();
    if (rc < 0) break;
    if (mysql_stmt_field_count(d->stmt) > 0) return d->openResult();
  }
  return false;
}

// Only takes effect at the next openResult; a result that is already open keeps its mode.
void TTransactionQuery::SetForwardOnly(bool on) { d->forwardOnly = on; }

int TTransactionQuery::FieldCount() const { return int(d->columns.size()); }

QString TTransactionQuery::FieldName(int index) const {
  // at() throws std::out_of_range for a bad index, not EDataError.
  return QString::fromStdString(d->columns.at(size_t(index)).name);
}

int TTransactionQuery::FieldIndex(std::string_view name) const {
  for (size_t k = 0; k < d->columns.size(); ++k) {
    const std::string &n = d->columns[k].name;
    // The comparison ignores case and checks length first, so "id" never matches "idx"; when two
    // columns share a name, the first one wins.
    if (n.size() == name.size() && strncasecmp(n.data(), name.data(), n.size()) == 0) return int(k);
  }
  return -1;
}

int TTransactionQuery::FieldIndexOrThrow(std::string_view name) const {
  const int index = FieldIndex(name);
  if (index < 0)
    throw EDataError(QStringLiteral("Field not found : \"%1\"")
                         .arg(QString::fromUtf8(name.data(), qsizetype(name.size()))));
  return index;
}

bool TTransactionQuery::IsNull(int index) const { return d->column(index).isNull; }

// The view points into the column buffer and is valid only until the next fetch. A NULL value
// gives an empty view.
std::string_view TTransactionQuery::AsUtf8(int index) const {
  const Column &c = d->column(index);
  if (c.isNull) return {};
  if (!isIntegerType(c.type) && !isRealType(c.type) && !isTimeType(c.type))
    return std::string_view(c.text.data(), c.length);
  // Numbers and times have no text buffer; callers that want text use AsString.
  throw EDataError(QStringLiteral("field %1 is not text").arg(QString::fromStdString(c.name)));
}

QString TTransactionQuery::AsString(int index) const {
  const Column &c = d->column(index);
  if (c.isNull) return {};
  // An unsigned value is stored in the signed field's bits, and the cast restores it: a stored -1
  // prints as 18446744073709551615.
  if (isIntegerType(c.type))
    return c.isUnsigned ? QString::number((unsigned long long)c.i) : QString::number(c.i);
  // Uses 15 significant digits, so 0.1 prints as "0.1".
  if (isRealType(c.type)) return QString::number(c.d, 'g', 15);
  if (isTimeType(c.type)) {
    if (c.type == MYSQL_TYPE_DATE || c.type == MYSQL_TYPE_NEWDATE)
      return AsDate(index).toString(QStringLiteral("yyyy-MM-dd"));
    if (c.type == MYSQL_TYPE_TIME)
      return QString::asprintf("%02u:%02u:%02u", c.time.hour, c.time.minute, c.time.second);
    // DATETIME and TIMESTAMP values format as full date and time, without milliseconds.
    return AsDateTime(index).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
  }
  return QString::fromUtf8(c.text.data(), qsizetype(c.length));
}

// Numbers convert directly, and doubles truncate toward zero. Text first tries an integer parse,
// then a double parse: "12.9" gives 12. Text that is neither throws EDataError.
qint64 TTransactionQuery::AsInt(int index) const {
  const Column &c = d->column(index);
  if (c.isNull) return 0;
  if (isIntegerType(c.type)) return c.i;
  if (isRealType(c.type)) return qint64(c.d);
  bool ok = false;
  const qint64 v = AsString(index).trimmed().toLongLong(&ok);
  if (!ok) {
    const double real = AsString(index).trimmed().toDouble(&ok);
    if (ok) return qint64(real);
    throw EDataError(
        QStringLiteral("field %1 is not an integer").arg(QString::fromStdString(c.name)));
  }
  return v;
}

// NULL reads as 0. Non-numeric columns are parsed from their text, and unparseable text throws
// EDataError.
double TTransactionQuery::AsDouble(int index) const {
  const Column &c = d->column(index);
  if (c.isNull) return 0;
  if (isIntegerType(c.type)) return c.isUnsigned ? double((unsigned long long)c.i) : double(c.i);
  if (isRealType(c.type)) return c.d;
  bool ok = false;
  const double v = AsString(index).trimmed().toDouble(&ok);
  if (!ok)
    throw EDataError(
        QStringLiteral("field %1 is not a number").arg(QString::fromStdString(c.name)));
  return v;
}

QDateTime TTransactionQuery::AsDateTime(int index) const {
  const Column &c = d->column(index);
  if (c.isNull) return {};
  // Text columns are parsed with the "yyyy-MM-dd hh:mm:ss" format first and then as ISO 8601; text
  // matching neither gives an invalid QDateTime.
  if (!isTimeType(c.type)) {
    const QString text = AsString(index);
    QDateTime dt = QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    if (!dt.isValid()) dt = QDateTime::fromString(text, Qt::ISODate);
    return dt;
  }
  const MYSQL_TIME &t = c.time;
  // A zero date such as 0000-00-00 gives an invalid QDateTime instead of an error.
  if (t.year == 0 && t.month == 0 && t.day == 0 && c.type != MYSQL_TYPE_TIME) return {};
  // A TIME value is put on the fixed date 1899-12-30, and microseconds go back to milliseconds.
  const QDate date = c.type == MYSQL_TYPE_TIME ? QDate(1899, 12, 30)
                                               : QDate(int(t.year), int(t.month), int(t.day));
  return QDateTime(date,
                   QTime(int(t.hour), int(t.minute), int(t.second), int(t.second_part / 1000)));
}

QDate TTransactionQuery::AsDate(int index) const {
  const Column &c = d->column(index);
  if (c.isNull) return {};
  // Time columns are built directly from their fields; other columns go through AsDateTime's text
  // parsing.
  if (isTimeType(c.type)) return QDate(int(c.time.year), int(c.time.month), int(c.time.day));
  return AsDateTime(index).date();
}

QByteArray TTransactionQuery::AsBlob(int index) const {
  const Column &c = d->column(index);
  if (c.isNull) return {};
  // Text columns always have at least 16 bytes of buffer, so an empty buffer means a number or
  // time column, which is returned as its AsString text.
  if (c.text.empty()) return AsString(index).toUtf8();
  return QByteArray(c.text.data(), qsizetype(c.length));
}

// The variant type follows the column type: integers become qint64, DATE becomes QDate, other time
// types become QDateTime, binary columns become QByteArray and everything else becomes QString.
QVariant TTransactionQuery::AsVariant(int index) const {
  const Column &c = d->column(index);
  if (c.isNull) return {};
  if (isIntegerType(c.type)) return QVariant::fromValue(qint64(c.i));
  if (isRealType(c.type)) return c.d;
  if (c.type == MYSQL_TYPE_DATE || c.type == MYSQL_TYPE_NEWDATE) return AsDate(index);
  if (isTimeType(c.type)) return AsDateTime(index);
  if (c.binary) return AsBlob(index);
  return AsString(index);
}

// Both values reflect the last execute() and are not reset by Close or SetSQL.
quint64 TTransactionQuery::RowsAffected() const { return d->rowsAffected; }
quint64 TTransactionQuery::LastInsertId() const { return d->lastInsertId; }
// True when the query was built without a transaction and therefore commits its own.
bool TTransactionQuery::OwnsTransaction() const { return !d->given; }
TTransaction &TTransactionQuery::Transaction() const { return d->transaction(); }
