#pragma once
// TSchemaApplier: runs the statements of one db/app (or db/init) file on the
// application database, in order, each as plain text. The program's own
// statements are always prepared on the server (TTransactionQuery), but
// CREATE PROCEDURE, CREATE TRIGGER and the bodies between BEGIN and END
// cannot be prepared; the plain-text path (TDbLink::ExecDirect) is used only
// for these files, which the program carries itself, never for text from
// outside.
#include <QString>
#include <functional>

#include "data/sqlerror.h"

class TDbConnection;
struct TSchemaFile;

// A statement failed: where, and the server's words.
class ESchemaStatementFailed : public EKorvaneError {
 public:
  ESchemaStatementFailed(const QString &message, int line, const QString &serverText)
      : EKorvaneError(message), m_line(line), m_serverText(serverText) {}
  int Line() const { return m_line; }
  const QString &ServerText() const { return m_serverText; }

 private:
  int m_line;
  QString m_serverText;
};

class TSchemaApplier {
 public:
  explicit TSchemaApplier(TDbConnection &db) : m_db(db) {}

  // Runs every statement of the file; between two statements calls
  // `between` (which may throw to stop). Throws ESchemaStatementFailed, or
  // ESqlSplitError when the file cannot be cut into statements.
  void Apply(const TSchemaFile &file, const std::function<void()> &between = {});

 private:
  TDbConnection &m_db;
};
