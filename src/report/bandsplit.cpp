#include "report/bandsplit.h"

#include <algorithm>

#include "report/textbox.h"

namespace {

bool Crosses(qreal top, qreal bottom, qreal y) { return top < y && y < bottom; }

// How many of lines end at or above y (they run down the page).
size_t LinesAbove(const std::vector<TTextLine> &lines, qreal y) {
  return size_t(std::count_if(lines.begin(), lines.end(),
                              [y](const TTextLine &line) { return line.Bottom() <= y; }));
}

// The lowest cut at or above cut that object allows.
qreal AllowedCut(const TPreparedObject &object, qreal cut) {
  if (object.kind == TObjectKind::Line || !Crosses(object.rect.top(), object.rect.bottom(), cut))
    return cut;
  if (object.kind != TObjectKind::Text) return object.rect.top();
  const std::vector<TTextLine> lines = PlacedLines(object);
  for (const TTextLine &line : lines)
    if (Crosses(line.top, line.Bottom(), cut)) cut = line.top;
  // A cell of a stretched row may show only its frame on one side; a memo
  // or a label keeps a line on each side, or moves on whole.
  if (object.stretch || lines.empty()) return cut;
  const size_t above = LinesAbove(lines, cut);
  if (above == 0) return object.rect.top();
  if (above == lines.size()) return lines.size() > 1 ? lines.back().top : object.rect.top();
  return cut;
}

bool LineEndsAbove(const std::vector<TPreparedObject> &objects, qreal cut) {
  return std::any_of(objects.begin(), objects.end(), [cut](const TPreparedObject &object) {
    return LinesAbove(PlacedLines(object), cut) > 0;
  });
}

// A line (drawn from rect's top left to its bottom right corner) cut at
// y: the part above and the part below.
std::pair<TPreparedObject, TPreparedObject> SplitLine(const TPreparedObject &line, qreal y) {
  const bool down = line.rect.top() <= line.rect.bottom();
  const QPointF upperEnd = down ? line.rect.topLeft() : line.rect.bottomRight();
  const QPointF lowerEnd = down ? line.rect.bottomRight() : line.rect.topLeft();
  const QPointF middle =
      upperEnd + (lowerEnd - upperEnd) * ((y - upperEnd.y()) / (lowerEnd.y() - upperEnd.y()));
  TPreparedObject upper = line, lower = line;
  upper.rect = QRectF(upperEnd, middle);
  lower.rect = QRectF(middle, lowerEnd);
  return {upper, lower};
}

// The two pieces of a text object that cut crosses: the lines above it
// and the lines below, each drawn from its piece's top, each box closed
// at the cut where it has sides.
std::pair<TPreparedObject, TPreparedObject> SplitText(const TPreparedObject &object, qreal cut) {
  const std::vector<TTextLine> lines = PlacedLines(object);
  const size_t above = LinesAbove(lines, cut);
  const qsizetype at = above < lines.size() ? lines[above].start : object.text.size();
  TPreparedObject upper = object, lower = object;
  upper.rect.setBottom(cut);
  lower.rect.setTop(cut);
  upper.text = object.text.left(at);
  if (upper.text.endsWith(QLatin1Char('\n'))) upper.text.chop(1);
  lower.text = object.text.mid(at);
  upper.align = lower.align = (object.align & Qt::AlignHorizontal_Mask) | Qt::AlignTop;
  const bool sides = object.frame.left || object.frame.right;
  upper.frame.bottom = sides;
  lower.frame.top = sides;
  return {upper, lower};
}

}  // namespace

qreal TBandSplit::CutWithin(qreal room) const {
  qreal cut = qMin(room, m_height);
  for (bool moved = true; moved && cut > 0;) {
    moved = false;
    for (const TPreparedObject &object : m_objects) {
      const qreal allowed = AllowedCut(object, cut);
      moved = moved || allowed < cut;
      cut = allowed;
    }
  }
  return cut > 0 && LineEndsAbove(m_objects, cut) ? cut : 0;
}

std::vector<TPreparedObject> TBandSplit::TakeTop(qreal cut) {
  std::vector<TPreparedObject> top, rest;
  for (TPreparedObject &object : m_objects) {
    const QRectF box = object.rect.normalized();
    if (box.bottom() <= cut) {
      top.push_back(std::move(object));
    } else if (box.top() >= cut) {
      rest.push_back(std::move(object));
    } else if (object.kind == TObjectKind::Line) {
      auto [upper, lower] = SplitLine(object, cut);
      top.push_back(std::move(upper));
      rest.push_back(std::move(lower));
    } else if (object.kind == TObjectKind::Text) {
      auto [upper, lower] = SplitText(object, cut);
      top.push_back(std::move(upper));
      rest.push_back(std::move(lower));
    } else {
      top.push_back(std::move(object));  // CutWithin keeps cuts off pictures and codes
    }
  }
  for (TPreparedObject &object : rest) object.rect.translate(0, -cut);
  m_objects = std::move(rest);
  m_height -= cut;
  return top;
}
