/*
 * Lays text out the same way for measuring and for drawing, so the heights used to size bands and
 * split pages match what is painted. LaidOutLines runs QTextLayout and records each line's
 * characters, top and height. LaidOutHeight takes the bottom of the last line, and PlacedLines
 * moves the lines of a prepared text object into its box in page units.
 */
#include "report/textbox.h"

#include <QFontMetricsF>
#include <QTextLayout>

#include "report/report.h"

QTextOption TextOption(Qt::Alignment align, bool wordWrap) {
  QTextOption option(align);
  // Wrapping breaks between words, or inside a word when needed; without it a line never breaks.
  option.setWrapMode(wordWrap ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
  return option;
}

std::vector<TTextLine> LaidOutLines(const QFont &font, const QTextOption &option, qreal width,
                                    const QString &text) {
  QString laidOut = text;
  // QTextLayout does not break at '\n', but a line separator forces a new line within the one
  // layout.
  laidOut.replace(QLatin1Char('\n'), QChar::LineSeparator);
  QTextLayout layout(laidOut, font);
  layout.setTextOption(option);
  const qreal leading = qMax<qreal>(0, QFontMetricsF(font).leading());
  std::vector<TTextLine> lines;
  qreal y = 0;
  layout.beginLayout();
  for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
    line.setLineWidth(width);
    if (!lines.empty()) y += leading;
    lines.push_back({line.textStart(), line.textLength(), y, line.height()});
    y += line.height();
  }
  layout.endLayout();
  return lines;
}

qreal LaidOutHeight(const QFont &font, const QTextOption &option, qreal width,
                    const QString &text) {
  const std::vector<TTextLine> lines = LaidOutLines(font, option, width, text);
  return lines.empty() ? 0 : lines.back().Bottom();
}

std::vector<TTextLine> PlacedLines(const TPreparedObject &object) {
  if (object.kind != TObjectKind::Text || object.text.isEmpty()) return {};
  const QFont font = object.font.ToQFont();
  const QRectF area =
      object.rect.adjusted(kTextPadding, kTextPadding, -kTextPadding, -kTextPadding);
  std::vector<TTextLine> lines = LaidOutLines(font, TextOption({}, object.wordWrap),
                                              qMax<qreal>(1, area.width()), object.text);
  if (lines.empty()) return lines;
  const qreal height = lines.back().Bottom();
  qreal top = area.top();
  // The alignment offset is negative when the text is taller than the area. For example, 30 units
  // of text in a 40-unit area centred starts 5 below the area's top.
  if (object.align & Qt::AlignBottom)
    top += area.height() - height;
  else if (object.align & Qt::AlignVCenter)
    top += (area.height() - height) / 2;
  for (TTextLine &line : lines) line.top += top;
  return lines;
}
