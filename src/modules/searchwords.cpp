#include "modules/searchwords.h"

#include <algorithm>

namespace {

bool IsSeparator(QChar c) { return c.unicode() >= 1 && c.unicode() <= 32; }

bool IsQuote(QChar c) { return c == QLatin1Char('"') || c == QLatin1Char('\''); }

// The position just past the quoted section that starts at text[open].
qsizetype SkipQuoted(const QString &text, qsizetype open) {
  const QChar quote = text[open];
  qsizetype i = open + 1;
  while (i < text.size()) {
    if (text[i] == quote) {
      if (i + 1 < text.size() && text[i + 1] == quote) {
        i += 2;  // a doubled quote stands for the quote character itself
        continue;
      }
      return i + 1;
    }
    ++i;
  }
  return text.size();
}

}  // namespace

QStringList SplitSearchWords(const QString &text) {
  QStringList words;
  qsizetype i = 0;
  while (i < text.size()) {
    while (i < text.size() && IsSeparator(text[i])) ++i;
    const qsizetype start = i;
    while (i < text.size() && !IsSeparator(text[i]))
      i = IsQuote(text[i]) ? SkipQuoted(text, i) : i + 1;
    if (i > start) words.append(text.mid(start, i - start));
  }
  return words;
}

QString FoldAsciiCase(const QString &text) {
  // Searches fold every item's text: a text without a small letter (batch
  // numbers, Chinese names) is handed back shared, without a copy.
  const auto isSmall = [](QChar c) { return c >= QLatin1Char('a') && c <= QLatin1Char('z'); };
  if (std::none_of(text.begin(), text.end(), isSmall)) return text;
  QString folded = text;
  for (QChar &c : folded)
    if (isSmall(c)) c = QChar(c.unicode() - 'a' + 'A');
  return folded;
}

QString TrimControlAndSpace(const QString &text) {
  qsizetype first = 0;
  qsizetype last = text.size();
  while (first < last && text[first].unicode() <= 32) ++first;
  while (last > first && text[last - 1].unicode() <= 32) --last;
  return text.mid(first, last - first);
}
