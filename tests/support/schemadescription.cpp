/*
 * Builds one SQL script with one select per information_schema view, each row tagged by a leading
 * kind literal, and runs it in a single batch client call on the application database. Each row
 * then has its blanks and escaped line ends folded to single spaces. The lines are sorted, so two
 * databases compare line by line whatever order the server returns rows in.
 */
#include "support/schemadescription.h"

#include <QRegularExpression>

#include "support/testdatabase.h"

namespace {

// (kind, what follows "select"): each row becomes "kind columns".
const char *const kQueries[][2] = {
    {"table",
     "TABLE_NAME, TABLE_TYPE, ENGINE, TABLE_COLLATION from information_schema.TABLES "
     "where TABLE_SCHEMA = database()"},
    {"column",
     "TABLE_NAME, ORDINAL_POSITION, COLUMN_NAME, COLUMN_TYPE, IS_NULLABLE, "
     "ifnull(COLUMN_DEFAULT, '<none>'), EXTRA, ifnull(COLLATION_NAME, ''), COLUMN_COMMENT "
     "from information_schema.COLUMNS where TABLE_SCHEMA = database()"},
    {"key",
     "TABLE_NAME, INDEX_NAME, SEQ_IN_INDEX, COLUMN_NAME, NON_UNIQUE, "
     "ifnull(SUB_PART, ''), INDEX_TYPE from information_schema.STATISTICS "
     "where TABLE_SCHEMA = database()"},
    {"constraint",
     "TABLE_NAME, CONSTRAINT_NAME, CONSTRAINT_TYPE from information_schema.TABLE_CONSTRAINTS "
     "where CONSTRAINT_SCHEMA = database()"},
    {"reference",
     "TABLE_NAME, CONSTRAINT_NAME, REFERENCED_TABLE_NAME, UPDATE_RULE, DELETE_RULE "
     "from information_schema.REFERENTIAL_CONSTRAINTS where CONSTRAINT_SCHEMA = database()"},
    {"routine",
     "ROUTINE_NAME, ROUTINE_TYPE, ifnull(DTD_IDENTIFIER, ''), IS_DETERMINISTIC, "
     "SQL_DATA_ACCESS, SECURITY_TYPE, SQL_MODE, ROUTINE_COMMENT, CHARACTER_SET_CLIENT, "
     "COLLATION_CONNECTION, DATABASE_COLLATION, ROUTINE_DEFINITION "
     "from information_schema.ROUTINES where ROUTINE_SCHEMA = database()"},
    {"parameter",
     "SPECIFIC_NAME, ORDINAL_POSITION, ifnull(PARAMETER_MODE, ''), "
     "ifnull(PARAMETER_NAME, ''), DTD_IDENTIFIER from information_schema.PARAMETERS "
     "where SPECIFIC_SCHEMA = database()"},
    {"trigger",
     "TRIGGER_NAME, EVENT_MANIPULATION, EVENT_OBJECT_TABLE, ACTION_ORDER, ACTION_TIMING, "
     "SQL_MODE, CHARACTER_SET_CLIENT, COLLATION_CONNECTION, ACTION_STATEMENT "
     "from information_schema.TRIGGERS where TRIGGER_SCHEMA = database()"},
};

// The client's batch output writes a value's line ends as "\n".
QString Folded(QString line) {
  // Matches real whitespace and also the two-character sequences \n and \t that batch output
  // writes inside a value; for example "BEGIN\n  SET x = 1;" becomes "BEGIN SET x = 1;". The real
  // tabs between columns become single spaces too.
  static const QRegularExpression kBlanks(QStringLiteral("(\\s|\\\\n|\\\\t)+"));
  return line.replace(kBlanks, QStringLiteral(" "));
}

}  // namespace

// One client run for every query: each row starts with its kind.
QStringList DescribeAppSchema(const TestDatabase &db) {
  QString sql;
  // Each entry becomes "select 'kind', columns;" on its own line, so the client answers all eight
  // queries in one run.
  for (const auto &query : kQueries)
    sql += QStringLiteral("select '%1', %2;\n")
               .arg(QString::fromUtf8(query[0]), QString::fromUtf8(query[1]));
  QStringList lines;
  for (const QString &row : db.QueryAppRows(sql)) lines.append(Folded(row));
  lines.sort();
  return lines;
}
