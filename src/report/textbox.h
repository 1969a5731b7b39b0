#pragma once
// How a report text sits in its box: the padding, the wrapping and the
// lines it is laid out in. Shared by the page preparation (heights, page
// splits) and the drawing, so both see the same lines.
#include <QString>
#include <QTextOption>
#include <vector>

class QFont;
struct TPreparedObject;

// Room between a text and its box, each side, in units.
inline constexpr qreal kTextPadding = 2;

// A wrapped text breaks between words, and inside a word only where the
// word alone is wider than the box ("M251200220(上层),M251200220(下层)"
// has few break opportunities): nothing may run over the frame.
QTextOption TextOption(Qt::Alignment align, bool wordWrap);

// One line of a laid-out text: the characters it shows and its place
// below the top of the first line.
struct TTextLine {
  qsizetype start = 0;
  qsizetype length = 0;
  qreal top = 0;
  qreal height = 0;

  qreal Bottom() const { return top + height; }
};

// text laid out in width as drawText lays it out: the font's leading
// between lines, explicit line breaks kept.
std::vector<TTextLine> LaidOutLines(const QFont &font, const QTextOption &option, qreal width,
                                    const QString &text);
qreal LaidOutHeight(const QFont &font, const QTextOption &option, qreal width, const QString &text);

// The lines of a placed text object where drawing puts them: in page
// units, inside the padding, moved by the vertical alignment.
std::vector<TTextLine> PlacedLines(const TPreparedObject &object);
