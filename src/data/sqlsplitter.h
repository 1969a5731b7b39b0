#pragma once
// TSqlSplitter: a file of SQL statements cut into the statements the server
// runs one by one, as MariaDB's own client cuts them: a statement ends at
// the delimiter (";" until a "DELIMITER x" line at the start of a statement
// names another, so routine and trigger bodies between BEGIN and END keep
// their ";"), never inside a quoted text, a back-quoted name or a comment.
// Comments are not sent (as the client's default), except MariaDB's
// executable comments /*! … */, which the server runs. Each statement keeps
// the line it starts on, for the messages of a statement that fails.
#include <QList>
#include <QString>

#include "data/sqlerror.h"

struct TSqlStatement {
  QString text;  // without its delimiter, comments and the blanks around it
  int line = 0;  // 1-based line of its first character in the file
};

// A quote or comment that the file never closes.
class ESqlSplitError : public EKorvaneError {
 public:
  using EKorvaneError::EKorvaneError;
};

class TSqlSplitter {
 public:
  explicit TSqlSplitter(const QString &text);

  // Every statement of the text, in order; throws ESqlSplitError.
  QList<TSqlStatement> Statements();

 private:
  bool TakeDelimiterCommand();
  void Finish();
  int LineAt(qsizetype pos) const;

  const QString m_text;
  QString m_delimiter = QStringLiteral(";");
  qsizetype m_pos = 0;
  QString m_current;
  qsizetype m_currentStart = -1;  // where the current statement's first token is
  QList<TSqlStatement> m_statements;
};
