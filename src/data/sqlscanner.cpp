/*
 * Classifies the token that starts at a position of an SQL text as blanks, a quoted text or name,
 * a comment, a word or one punctuation character. It reports the token's start and length, and
 * flags a quote or comment that runs to the end. Unquoted and NameOf then read a token's contents.
 */
#include "data/sqlscanner.h"

namespace {

// Dots, '$', '@' and every non-ASCII character belong to a word, so db.table or @var is one Word
// token.
bool IsWordChar(QChar c) {
  return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$') ||
         c == QLatin1Char('@') || c == QLatin1Char('.') || c.unicode() > 0x7f;
}

// "--" starts a comment only before a blank, a control character or the end
// ("a--b" is a minus a minus b).
bool IsDashComment(const QString &text, qsizetype pos) {
  if (!QStringView(text).mid(pos).startsWith(u"--")) return false;
  return pos + 2 >= text.size() || text[pos + 2].isSpace() || text[pos + 2].unicode() < 0x20;
}

}  // namespace

TSqlToken TSqlScanner::At(qsizetype pos, const QString &stopAt) const {
  const QChar c = m_text[pos];
  if (c.isSpace()) {
    qsizetype end = pos;
    while (end < m_text.size() && m_text[end].isSpace()) ++end;
    return {TSqlToken::Space, pos, end - pos};
  }
  if (c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('`')) return Quoted(pos);
  if (c == QLatin1Char('#') || IsDashComment(m_text, pos)) return ToLineEnd(pos);
  if (QStringView(m_text).mid(pos).startsWith(u"/*")) return BlockComment(pos);
  if (IsWordChar(c)) return WordAt(pos, stopAt);
  return {TSqlToken::Punct, pos, 1};
}

TSqlToken TSqlScanner::Quoted(qsizetype pos) const {
  const QChar quote = m_text[pos];
  const bool backslash = quote != QLatin1Char('`');
  qsizetype at = pos + 1;
  while (at < m_text.size()) {
    const QChar c = m_text[at];
    // A backslash skips the next character whatever it is, so \' does not close the text; at may
    // then pass the end, and the token is returned as unterminated.
    if (backslash && c == QLatin1Char('\\')) {
      at += 2;
    } else if (c == quote && at + 1 < m_text.size() && m_text[at + 1] == quote) {
      at += 2;
    } else if (c == quote) {
      const auto kind = quote == QLatin1Char('`') ? TSqlToken::Name : TSqlToken::Text;
      return {kind, pos, at + 1 - pos};
    } else {
      ++at;
    }
  }
  const auto kind = quote == QLatin1Char('`') ? TSqlToken::Name : TSqlToken::Text;
  return {kind, pos, m_text.size() - pos, true};
}

TSqlToken TSqlScanner::BlockComment(qsizetype pos) const {
  const QStringView rest = QStringView(m_text).mid(pos);
  const bool executable = rest.startsWith(u"/*!") || rest.startsWith(u"/*M!");
  const auto kind = executable ? TSqlToken::ExecutableComment : TSqlToken::Comment;
  const qsizetype end = m_text.indexOf(QStringLiteral("*/"), pos + 2);
  if (end < 0) return {kind, pos, m_text.size() - pos, true};
  return {kind, pos, end + 2 - pos};
}

TSqlToken TSqlScanner::ToLineEnd(qsizetype pos) const {
  qsizetype end = m_text.indexOf(QLatin1Char('\n'), pos);
  if (end < 0) end = m_text.size();
  return {TSqlToken::Comment, pos, end - pos};
}

TSqlToken TSqlScanner::WordAt(qsizetype pos, const QString &stopAt) const {
  qsizetype end = pos;
  while (end < m_text.size() && IsWordChar(m_text[end])) {
    // The check starts after the first character, so a word is never empty even when it begins
    // with stopAt; with stopAt "$$", the text name$$ gives the word name.
    if (end > pos && !stopAt.isEmpty() && QStringView(m_text).mid(end).startsWith(stopAt)) break;
    ++end;
  }
  return {TSqlToken::Word, pos, end - pos};
}

QString TSqlScanner::Unquoted(const QString &text, const TSqlToken &token) {
  const QStringView body = token.In(text);
  if (body.size() < 2) return {};
  const QChar quote = body[0];
  const bool backslash = quote != QLatin1Char('`');
  QString out;
  // An unterminated token has no closing quote to drop, so the scan runs to its last character; a
  // backslash at the very end is kept as a backslash.
  const qsizetype last = token.unterminated ? body.size() : body.size() - 1;
  for (qsizetype i = 1; i < last; ++i) {
    if (backslash && body[i] == QLatin1Char('\\') && i + 1 < last) {
      out += body[++i];
    } else if (body[i] == quote && i + 1 < last && body[i + 1] == quote) {
      out += quote;
      ++i;
    } else {
      out += body[i];
    }
  }
  return out;
}

QString TSqlScanner::NameOf(const QString &text, const TSqlToken &token) {
  if (token.kind == TSqlToken::Word) return token.In(text).toString();
  if (token.kind == TSqlToken::Name) return Unquoted(text, token);
  return {};
}
