/*
 * Scans the SQL bytes once, copying quoted runs and comments whole and putting '?' for each :name
 * outside them while the names are collected in order.
 */
#include "data/sqlparams.h"

#include <cstring>

namespace {
bool isNameStart(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
bool isNameChar(char c) { return isNameStart(c) || (c >= '0' && c <= '9'); }

// Copies a quoted run starting at sql[i] (the opening quote) and returns the
// index after it. Backslash escapes and doubled quotes stay inside the run.
qsizetype copyQuoted(const QByteArray &sql, qsizetype i, QByteArray &out) {
  // A backslash carries the next byte along, except inside back quotes; a doubled quote stays
  // inside the run, so 'it''s' is one run. An unclosed quote runs to the end.
  const char quote = sql[i];
  out += sql[i++];
  while (i < sql.size()) {
    const char c = sql[i];
    out += c;
    ++i;
    if (c == '\\' && quote != '`' && i < sql.size()) {
      out += sql[i++];
    } else if (c == quote) {
      if (i < sql.size() && sql[i] == quote) {
        out += sql[i++];  // doubled quote
      } else {
        break;
      }
    }
  }
  return i;
}

qsizetype copyUntil(const QByteArray &sql, qsizetype i, const char *end, QByteArray &out) {
  const qsizetype stop = sql.indexOf(end, i);
  // Without the terminator, the rest of the text is copied; otherwise the terminator itself is
  // copied too.
  const qsizetype upTo = stop < 0 ? sql.size() : stop + qsizetype(strlen(end));
  out += sql.mid(i, upTo - i);
  return upTo;
}
}  // namespace

TParsedSql ParseNamedParameters(const QByteArray &sql) {
  TParsedSql parsed;
  QByteArray &out = parsed.text;
  out.reserve(sql.size());
  qsizetype i = 0;
  while (i < sql.size()) {
    const char c = sql[i];
    const char next = i + 1 < sql.size() ? sql[i + 1] : '\0';
    if (c == '\'' || c == '"' || c == '`') {
      i = copyQuoted(sql, i, out);
    } else if (c == '#' || (c == '-' && next == '-' && (i + 2 >= sql.size() || sql[i + 2] == ' ' || sql[i + 2] == '\t' || sql[i + 2] == '\n'))) {
      i = copyUntil(sql, i, "\n", out);
    } else if (c == '/' && next == '*') {
      i = copyUntil(sql, i, "*/", out);
    } else if (c == ':' && isNameStart(next) && (i == 0 || sql[i - 1] != ':')) {
      qsizetype end = i + 1;
      while (end < sql.size() && isNameChar(sql[end])) ++end;
      parsed.names.emplace_back(sql.constData() + i + 1, size_t(end - i - 1));
      out += '?';
      i = end;
    } else {
      out += c;
      ++i;
    }
  }
  return parsed;
}
