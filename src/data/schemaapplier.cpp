/*
 * Runs one schema file on the application database. Its UTF-8 text is cut into statements, and
 * each is sent as plain text over a free link of the connection, after the caller's hook runs.
 */
#include "data/schemaapplier.h"

#include "core/runlog.h"
#include "data/dbconnection.h"
#include "data/schemafiles.h"
#include "data/sqlsplitter.h"

namespace {
const QString kFailed = QStringLiteral("文件%1第%2行的语句执行失败：%3");
const QString kUnreadable = QStringLiteral("文件%1无法分成语句：%2");
}

void TSchemaApplier::Apply(const TSchemaFile &file, const std::function<void()> &between) {
  QList<TSqlStatement> statements;
  try {
    statements = TSqlSplitter(QString::fromUtf8(file.text)).Statements();
  } catch (const ESqlSplitError &e) {
    throw ESqlSplitError(kUnreadable.arg(file.name, e.Message()));
  }
  for (const TSqlStatement &statement : statements) {
    if (between) between();
    try {
      m_db.FreeLink().ExecDirect(statement.text.toUtf8());
    } catch (const ESqlError &e) {
      throw ESchemaStatementFailed(kFailed.arg(file.name).arg(statement.line).arg(e.Message()),
                                   statement.line, e.Message());
    }
  }
  // Reached only when every statement ran; a throw above skips both the touch and the log line.
  m_db.Touch();
  LogInfo(QStringLiteral("数据库文件%1已执行（%2条语句）").arg(file.name).arg(statements.size()));
}
