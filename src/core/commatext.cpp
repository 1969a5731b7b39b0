/*
 * Splits and builds comma-separated name lists in which names holding blanks, commas or quotes are
 * double-quoted. ParseCommaText skips blanks around items and reads each item as quoted or plain;
 * ToCommaText quotes only the names that need it and doubles their inner quotes.
 */
#include "core/commatext.h"

namespace {
constexpr QChar kDelimiter = QLatin1Char(',');
constexpr QChar kQuote = QLatin1Char('"');

// Every control character and the space, code 32 and below, count as blanks.
bool IsBlank(QChar c) { return c.unicode() <= ' '; }

void SkipBlanks(const QString &text, qsizetype &i) {
  while (i < text.size() && IsBlank(text[i])) ++i;
}

// Reads a quoted name starting at the opening quote; "" inside is one quote.
QString ReadQuoted(const QString &text, qsizetype &i) {
  QString name;
  // An unclosed quote makes the rest of the text the name.
  ++i;
  while (i < text.size()) {
    if (text[i] == kQuote) {
      if (i + 1 < text.size() && text[i + 1] == kQuote) {
        name += kQuote;
        i += 2;
        continue;
      }
      ++i;
      break;
    }
    name += text[i++];
  }
  return name;
}

QString ReadPlain(const QString &text, qsizetype &i) {
  const qsizetype start = i;
  while (i < text.size() && text[i] != kDelimiter && !IsBlank(text[i])) ++i;
  return text.mid(start, i - start);
}

bool NeedsQuotes(const QString &name) {
  for (QChar c : name) {
    if (IsBlank(c) || c == kDelimiter || c == kQuote) return true;
  }
  return false;
}
}  // namespace

QStringList ParseCommaText(const QString &text) {
  QStringList names;
  qsizetype i = 0;
  SkipBlanks(text, i);
  // Empty or blank-only text gives an empty list, not one empty item.
  if (i >= text.size()) return names;
  for (;;) {
    names.append(i < text.size() && text[i] == kQuote ? ReadQuoted(text, i) : ReadPlain(text, i));
    SkipBlanks(text, i);
    if (i >= text.size()) break;
    if (text[i] == kDelimiter) {
      ++i;
      SkipBlanks(text, i);
      // A trailing comma still ends an (empty) item.
      if (i >= text.size()) {
        names.append(QString());
        break;
      }
    }
  }
  return names;
}

QString ToCommaText(const QStringList &names) {
  QStringList items;
  items.reserve(names.size());
  for (const QString &name : names) {
    if (NeedsQuotes(name)) {
      QString quoted = name;
      quoted.replace(kQuote, QStringLiteral("\"\""));
      items.append(kQuote + quoted + kQuote);
    } else {
      items.append(name);
    }
  }
  return items.join(kDelimiter);
}
