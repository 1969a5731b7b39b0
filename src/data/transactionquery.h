#pragma once
// TTransactionQuery: every statement of the program runs through one.
// - SQL text uses ":name" parameters (a ':' inside a quoted literal, a
//   back-quoted name or a comment is not one); they are always bound to a
//   server-side prepared statement, never pasted into the text.
// - Without a given transaction the query owns one: Open/ExecSQL start it,
//   ExecSQL and Close commit it, destruction commits it.
// - Error rule: a lost connection (2013/2006/1927) in a statement running in
//   its own transaction reconnects and runs the step once more; inside a
//   given transaction it reconnects and the error reaches the caller (the
//   unit died with the connection). A loss once COMMIT was sent is never
//   run again: EResultUnknown reaches the caller (the server may have
//   committed). Any other SQL error rolls the
//   transaction back, own or given, and reaches the caller. EDataError
//   (unknown field, unbound parameter) passes untouched.
// Rows: Open() buffers the result on the client by default; with
// SetForwardOnly(true) rows are streamed from the server (bulk loads).
// Text values stay UTF-8 (AsUtf8 is a view valid until the next Next()).
#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QVariant>
#include <memory>
#include <string_view>

#include "data/sqlerror.h"

class TDbConnection;
class TTransaction;

class TTransactionQuery {
 public:
  explicit TTransactionQuery(TDbConnection &connection, TTransaction *transaction = nullptr);
  ~TTransactionQuery();
  TTransactionQuery(const TTransactionQuery &) = delete;
  TTransactionQuery &operator=(const TTransactionQuery &) = delete;

  void SetSQL(const QString &sql);
  QString SQL() const;

  // Parameter values by name (without the colon). Every parameter of the
  // text must be set before Open/ExecSQL; values persist across executions.
  void SetText(const char *name, const QString &value);
  void SetUtf8(const char *name, std::string_view value);
  void SetInt(const char *name, qint64 value);
  void SetDouble(const char *name, double value);
  void SetDateTime(const char *name, const QDateTime &value);
  void SetDate(const char *name, const QDate &value);
  void SetBlob(const char *name, const QByteArray &value);
  void SetNull(const char *name);
  // QVariant: null/invalid -> NULL, integer, double, QDate, QDateTime,
  // QByteArray (blob), anything else as text.
  void SetValue(const char *name, const QVariant &value);

  void Open();
  void ExecSQL();
  void Close();
  bool Active() const;  // a result is open

  // Row navigation (after Open).
  bool Eof() const;
  void Next();
  // The next result set of a CALL; false when there is none.
  bool NextResultSet();
  void SetForwardOnly(bool on);

  int FieldCount() const;
  QString FieldName(int index) const;
  int FieldIndex(std::string_view name) const;  // -1 when absent
  int FieldIndexOrThrow(std::string_view name) const;

  bool IsNull(int index) const;
  std::string_view AsUtf8(int index) const;
  QString AsString(int index) const;
  qint64 AsInt(int index) const;
  double AsDouble(int index) const;
  QDateTime AsDateTime(int index) const;
  QDate AsDate(int index) const;
  QByteArray AsBlob(int index) const;
  QVariant AsVariant(int index) const;

  bool IsNull(std::string_view name) const { return IsNull(FieldIndexOrThrow(name)); }
  std::string_view AsUtf8(std::string_view name) const { return AsUtf8(FieldIndexOrThrow(name)); }
  QString AsString(std::string_view name) const { return AsString(FieldIndexOrThrow(name)); }
  qint64 AsInt(std::string_view name) const { return AsInt(FieldIndexOrThrow(name)); }
  double AsDouble(std::string_view name) const { return AsDouble(FieldIndexOrThrow(name)); }
  QDateTime AsDateTime(std::string_view name) const { return AsDateTime(FieldIndexOrThrow(name)); }
  QDate AsDate(std::string_view name) const { return AsDate(FieldIndexOrThrow(name)); }
  QByteArray AsBlob(std::string_view name) const { return AsBlob(FieldIndexOrThrow(name)); }
  QVariant AsVariant(std::string_view name) const { return AsVariant(FieldIndexOrThrow(name)); }

  quint64 RowsAffected() const;
  quint64 LastInsertId() const;

  bool OwnsTransaction() const;
  TTransaction &Transaction() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> d;
};
