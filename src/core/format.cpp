/*
 * Format() walks the format text once: plain characters are copied, "%%" becomes one percent sign,
 * and any other "%" is parsed into a TDirective by ReadNumber, rendered by Convert from the next
 * argument, then padded with blanks to the width. One argIndex is shared by the directives and by
 * any "*" width or precision, so arguments are used strictly in order. A "%" sequence that does
 * not end in a known type letter is copied back unchanged.
 */
#include "core/format.h"

#include <QChar>

namespace {

// One "%[-][width][.precision]type" directive.
struct TDirective {
  bool leftAlign = false;
  int width = -1;
  int precision = -1;  // -1: not given
  QChar type;
};

// Reads a decimal number or "*" (taken from the arguments) at pos.
int ReadNumber(const QString &format, qsizetype &pos, const QVariantList &args, int &argIndex) {
  if (pos < format.size() && format.at(pos) == QLatin1Char('*')) {
    ++pos;
    return argIndex < args.size() ? args.at(argIndex++).toInt() : 0;
  }
  int value = -1;
  while (pos < format.size() && format.at(pos).isDigit()) {
    // value starts at -1 so that no digits yields -1, meaning not given; "12" gives 0+1=1, then
    // 1*10+2=12.
    value = (value < 0 ? 0 : value * 10) + format.at(pos).digitValue();
    ++pos;
  }
  return value;
}

// Integer digits with at least `precision` digits, zeros inserted after the sign.
QString ZeroPadded(const QString &digits, int precision) {
  const bool negative = digits.startsWith(QLatin1Char('-'));
  QString body = negative ? digits.mid(1) : digits;
  // "-7" with precision 3: body "7" becomes "007", result "-007"; precision -1 adds nothing.
  if (precision > body.size()) body.prepend(QString(precision - body.size(), QLatin1Char('0')));
  return negative ? QLatin1Char('-') + body : body;
}

QString Convert(const TDirective &d, const QVariant &arg) {
  if (!arg.isValid()) return {};
  switch (d.type.toLower().unicode()) {
    case 'd':
      return ZeroPadded(QString::number(arg.toLongLong()), d.precision);
    case 'u':
      return ZeroPadded(QString::number(arg.toULongLong()), d.precision);
    case 'x':
      return ZeroPadded(QString::number(arg.toULongLong(), 16).toUpper(), d.precision);
    case 'f':
      // Without a precision, two decimals: 3.14159 gives "3.14".
      return QString::number(arg.toDouble(), 'f', d.precision < 0 ? 2 : d.precision);
    case 'g':
      return QString::number(arg.toDouble(), 'g', d.precision < 0 ? 15 : d.precision);
    case 's': {
      const QString text = arg.toString();
      return d.precision >= 0 ? text.left(d.precision) : text;
    }
    default:
      return {};
  }
}

bool IsKnownType(QChar type) { return QStringLiteral("dDuUxXfFgGsS").contains(type); }

}  // namespace

QString Format(const QString &format, const QVariantList &args) {
  QString result;
  result.reserve(format.size() + 16);
  int argIndex = 0;
  qsizetype pos = 0;
  while (pos < format.size()) {
    const QChar c = format.at(pos++);
    // A "%" at the very end of the text is copied as a plain character.
    if (c != QLatin1Char('%') || pos >= format.size()) {
      result += c;
      continue;
    }
    if (format.at(pos) == QLatin1Char('%')) {
      result += QLatin1Char('%');
      ++pos;
      continue;
    }
    const qsizetype directiveStart = pos - 1;
    TDirective d;
    if (format.at(pos) == QLatin1Char('-')) {
      d.leftAlign = true;
      ++pos;
    }
    d.width = ReadNumber(format, pos, args, argIndex);
    if (pos < format.size() && format.at(pos) == QLatin1Char('.')) {
      ++pos;
      // A "." with no digits gives -1 from ReadNumber, clamped to 0, so "%.f" prints no decimals.
      d.precision = qMax(0, ReadNumber(format, pos, args, argIndex));
    }
    if (pos >= format.size() || !IsKnownType(format.at(pos))) {
      // Not a directive after all: keep the text as written.
      result += format.mid(directiveStart, pos - directiveStart);
      continue;
    }
    d.type = format.at(pos++);
    // A missing argument becomes an invalid QVariant, which Convert turns into an empty text that
    // is still padded to the width.
    const QVariant arg = argIndex < args.size() ? args.at(argIndex++) : QVariant();
    const QString text = Convert(d, arg);
    // A width of -1, or one shorter than the text, leaves it as is; "%5d" with 42 gives "   42",
    // "%-5d" gives "42   ".
    result += d.leftAlign ? text.leftJustified(d.width) : text.rightJustified(d.width);
  }
  return result;
}
