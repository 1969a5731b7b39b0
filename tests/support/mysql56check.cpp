/*
 * Reports the SQL features a statement uses that MySQL 5.6 lacks. Mysql56Lacks first reduces the
 * statement with CodeOnly, so that quoted text and comments cannot match. It then runs each rule's
 * case-insensitive pattern over what is left. Each rule's name is reported at most once, in rule
 * order. A rule with allowedAfter lets a match pass when the code before it ends in the allowed
 * words.
 */
#include "support/mysql56check.h"

#include <QRegularExpression>
#include <optional>
#include <vector>

namespace {

// A construct, and the text just before a match that makes it valid on 5.6
// after all (CREATE TABLE IF NOT EXISTS is, CREATE INDEX IF NOT EXISTS not).
struct TRule {
  QString name;
  QRegularExpression pattern;
  // These patterns end in $, so the allowed words must come right before the match, with only
  // whitespace between.
  std::optional<QRegularExpression> allowedAfter;  // matched against the text before it
};

QRegularExpression Words(const QString &pattern) {
  return QRegularExpression(pattern, QRegularExpression::CaseInsensitiveOption);
}

const std::vector<TRule> &Rules() {
  // Built once on first use and shared by every call.
  static const std::vector<TRule> rules = {
      {QStringLiteral("JSON function"), Words(QStringLiteral(R"(\bJSON_\w+\s*\()")), {}},
      {QStringLiteral("JSON operator -> or ->>"), Words(QStringLiteral(R"(->)")), {}},
      {QStringLiteral("JSON type"), Words(QStringLiteral(R"(\bAS\s+JSON\b)")), {}},
      {QStringLiteral("common table expression (WITH … AS)"),
       Words(QStringLiteral(R"(\bWITH\s+(RECURSIVE\s+)?\w+\s*(\([^()]*\)\s*)?AS\s*\()")), {}},
      {QStringLiteral("window function (OVER, WINDOW)"),
       Words(QStringLiteral(R"(\bOVER\s*\(|\)\s*OVER\s+\w+|\bWINDOW\s+\w+\s+AS\s*\()")), {}},
      {QStringLiteral("function newer than 5.6"),
       Words(QStringLiteral(
           R"(\b(ROW_NUMBER|RANK|DENSE_RANK|NTILE|LAG|LEAD|FIRST_VALUE|LAST_VALUE|NTH_VALUE|)"
           R"(CUME_DIST|PERCENT_RANK|PERCENTILE_CONT|PERCENTILE_DISC|MEDIAN|GROUPING|ANY_VALUE|)"
           R"(REGEXP_REPLACE|REGEXP_SUBSTR|REGEXP_INSTR|REGEXP_LIKE|NVL|NVL2|SFORMAT|)"
           R"(NATURAL_SORT_KEY|UUID_TO_BIN|BIN_TO_UUID|STATEMENT_DIGEST|ST_DISTANCE_SPHERE)\s*\()")),
       {}},
      {QStringLiteral("RETURNING"), Words(QStringLiteral(R"(\bRETURNING\b)")), {}},
      {QStringLiteral("sequence"),
       Words(QStringLiteral(
           R"(\b(NEXTVAL|LASTVAL|SETVAL)\s*\(|\b(NEXT|PREVIOUS)\s+VALUE\s+FOR\b|\bSEQUENCE\b)")),
       {}},
      {QStringLiteral("IF NOT EXISTS outside CREATE TABLE/DATABASE"),
       Words(QStringLiteral(R"(\bIF\s+NOT\s+EXISTS\b)")),
       Words(QStringLiteral(R"(\bCREATE\s+(TEMPORARY\s+)?(TABLE|DATABASE|SCHEMA|EVENT)\s+$)"))},
      {QStringLiteral("IF EXISTS outside DROP"), Words(QStringLiteral(R"(\bIF\s+EXISTS\b)")),
       Words(QStringLiteral(
           R"(\bDROP\s+(TEMPORARY\s+)?(TABLE|DATABASE|SCHEMA|VIEW|PROCEDURE|FUNCTION|TRIGGER|EVENT)\s+$)"))},
      {QStringLiteral("CREATE OR REPLACE (but a view)"),
       Words(QStringLiteral(R"(\bCREATE\s+OR\s+REPLACE\s+(?!(ALGORITHM\b|DEFINER\b|SQL\s+SECURITY\b|VIEW\b)))")),
       {}},
      {QStringLiteral("SKIP LOCKED, NOWAIT, WAIT n or FOR SHARE"),
       Words(QStringLiteral(R"(\bSKIP\s+LOCKED\b|\bNOWAIT\b|\bWAIT\s+\d|\bFOR\s+SHARE\b)")), {}},
      {QStringLiteral("INTERSECT or EXCEPT"), Words(QStringLiteral(R"(\b(INTERSECT|EXCEPT)\b)")),
       {}},
      {QStringLiteral("LATERAL"), Words(QStringLiteral(R"(\bLATERAL\b)")), {}},
      {QStringLiteral("statement time limit (SET STATEMENT, MAX_STATEMENT_TIME, MAX_EXECUTION_TIME)"),
       Words(QStringLiteral(R"(\bSET\s+STATEMENT\b|\bMAX_STATEMENT_TIME\b|\bMAX_EXECUTION_TIME\b)")),
       {}},
      {QStringLiteral("LIMIT ROWS EXAMINED"), Words(QStringLiteral(R"(\bROWS\s+EXAMINED\b)")), {}},
      {QStringLiteral("system versioning"),
       Words(QStringLiteral(R"(\bSYSTEM_TIME\b|\bWITH\s+SYSTEM\s+VERSIONING\b)")), {}},
      {QStringLiteral("MySQL 8 collation"), Words(QStringLiteral(R"(_0900_)")), {}},
  };
  return rules;
}

// The statement with every quoted literal and name replaced by a stand-in
// and every comment by a blank; versioned comments keep their content.
QString CodeOnly(const QString &sql) {
  QString code;
  code.reserve(sql.size());
  for (qsizetype i = 0; i < sql.size();) {
    const QChar c = sql[i];
    const QChar next = i + 1 < sql.size() ? sql[i + 1] : QChar();
    // Inside quotes a backslash skips the next character, except in backticks; an unclosed quote
    // runs to the end of the statement.
    if (c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('`')) {
      qsizetype j = i + 1;
      while (j < sql.size()) {
        if (sql[j] == QLatin1Char('\\') && c != QLatin1Char('`')) {
          j += 2;
        } else if (sql[j] == c) {
          if (j + 1 < sql.size() && sql[j + 1] == c) {
            j += 2;  // a doubled quote stands for itself
          } else {
            break;
          }
        } else {
          ++j;
        }
      }
      code += c == QLatin1Char('`') ? QStringLiteral(" name ") : QStringLiteral(" ? ");
      i = j + 1;
    } else if ((c == QLatin1Char('-') && next == QLatin1Char('-') &&
                (i + 2 >= sql.size() || sql[i + 2].isSpace())) ||
               c == QLatin1Char('#')) {
      while (i < sql.size() && sql[i] != QLatin1Char('\n')) ++i;
      // "--" starts a comment only when followed by whitespace or the end, so "a--1" stays code;
      // '#' always starts one.
      code += QLatin1Char(' ');
    } else if (c == QLatin1Char('/') && next == QLatin1Char('*')) {
      if (i + 2 < sql.size() && sql[i + 2] == QLatin1Char('!')) {
        i += 3;
        while (i < sql.size() && sql[i].isDigit()) ++i;
        continue;
      }
      const qsizetype end = sql.indexOf(QStringLiteral("*/"), i + 2);
      i = end < 0 ? sql.size() : end + 2;
      code += QLatin1Char(' ');
    } else if (c == QLatin1Char('*') && next == QLatin1Char('/')) {
      i += 2;  // the end of a versioned comment
      code += QLatin1Char(' ');
    } else {
      code += c;
      ++i;
    }
  }
  return code;
}

}  // namespace

QStringList Mysql56Lacks(const QString &statement) {
  const QString code = CodeOnly(statement);
  QStringList lacks;
  for (const TRule &rule : Rules()) {
    for (auto it = rule.pattern.globalMatch(code); it.hasNext();) {
      const QRegularExpressionMatch match = it.next();
      const bool allowed =
          rule.allowedAfter && rule.allowedAfter->match(code.left(match.capturedStart())).hasMatch();
      if (!allowed) {
        lacks.append(rule.name);
        // Once a rule is reported its other matches are skipped; an allowed match moves on to the
        // next one.
        break;
      }
    }
  }
  return lacks;
}
