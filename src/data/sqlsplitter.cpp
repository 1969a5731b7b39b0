/*
 * Walks the text token by token with TSqlScanner, adding tokens to the current statement until the
 * delimiter turns up between tokens. A DELIMITER line met between statements switches the
 * delimiter. Comments are dropped and executable comments are kept; Finish stores each trimmed,
 * non-empty statement with the line of its first token.
 */
#include "data/sqlsplitter.h"

#include <QRegularExpression>

#include "data/sqlscanner.h"

namespace {
const QString kUnterminated = QStringLiteral("第%1行的%2没有结束");
}

TSqlSplitter::TSqlSplitter(const QString &text) : m_text(text) {}

QList<TSqlStatement> TSqlSplitter::Statements() {
  const TSqlScanner scanner(m_text);
  while (m_pos < m_text.size()) {
    // DELIMITER is taken only while no statement has started, so the word inside a statement is
    // plain text.
    if (m_currentStart < 0 && TakeDelimiterCommand()) continue;
    // The delimiter is checked before scanning, so it ends a statement right after a word; stopAt
    // keeps a word from swallowing it, as in END$$.
    if (QStringView(m_text).mid(m_pos).startsWith(m_delimiter)) {
      Finish();
      m_pos += m_delimiter.size();
      continue;
    }
    const TSqlToken token = scanner.At(m_pos, m_delimiter);
    if (token.unterminated) {
      const bool quote = token.kind == TSqlToken::Text || token.kind == TSqlToken::Name;
      throw ESqlSplitError(
          kUnterminated.arg(LineAt(token.start)).arg(quote ? QStringLiteral("引号") : QStringLiteral("注释")));
    }
    m_pos += token.length;
    if (token.kind == TSqlToken::Comment) {
      // A block comment still parts the words around it ("SELECT/**/1");
      // a line comment ends at the line's end, which does.
      if (m_currentStart >= 0 && token.In(m_text).startsWith(u"/*")) m_current += QLatin1Char(' ');
      continue;
    }
    // Leading blanks are skipped, so a statement's line is the line of its first real token.
    if (token.kind == TSqlToken::Space && m_currentStart < 0) continue;
    if (m_currentStart < 0) m_currentStart = token.start;
    m_current += token.In(m_text);
  }
  Finish();
  return m_statements;
}

// "DELIMITER x" as the first word of a statement: x, up to the next blank,
// ends the following statements; the rest of the line is ignored.
bool TSqlSplitter::TakeDelimiterCommand() {
  static const QString kCommand = QStringLiteral("delimiter");
  const QStringView rest = QStringView(m_text).mid(m_pos);
  // A blank other than a newline must follow the command word, so a bare "delimiter" at the end of
  // a line stays statement text.
  if (!rest.startsWith(kCommand, Qt::CaseInsensitive) || rest.size() == kCommand.size() ||
      !rest[kCommand.size()].isSpace() || rest[kCommand.size()] == QLatin1Char('\n'))
    return false;
  qsizetype end = m_text.indexOf(QLatin1Char('\n'), m_pos);
  if (end < 0) end = m_text.size();
  const QString argument = m_text.mid(m_pos + kCommand.size(), end - m_pos - kCommand.size())
                               .trimmed()
                               .section(QRegularExpression(QStringLiteral("\\s+")), 0, 0);
  if (argument.isEmpty()) return false;
  m_delimiter = argument;
  m_pos = end;
  return true;
}

void TSqlSplitter::Finish() {
  const QString text = m_current.trimmed();
  if (!text.isEmpty()) m_statements.append({text, LineAt(m_currentStart)});
  m_current.clear();
  m_currentStart = -1;
}

int TSqlSplitter::LineAt(qsizetype pos) const {
  return int(QStringView(m_text).left(pos).count(QLatin1Char('\n'))) + 1;
}
