#pragma once
// TBandSplit: a band instance taller than the room left on its page goes
// on over the next pages in pieces. A cut passes between text lines,
// never through one, nor through a picture or a QR code; a text that does
// not stretch with its row (a memo, a label) is not left as an empty box
// on either side of a cut. The frames of a cut object are closed at the
// cut, so each page shows whole boxes.
#include <vector>

#include "report/report.h"

class TBandSplit {
 public:
  // objects: the band's objects placed at its top left corner (0, 0).
  TBandSplit(std::vector<TPreparedObject> objects, qreal height)
      : m_objects(std::move(objects)), m_height(height) {}

  qreal Height() const { return m_height; }
  const std::vector<TPreparedObject> &Objects() const { return m_objects; }

  // The lowest cut at most room below the band's top that is allowed and
  // leaves at least one whole text line above it; 0 when there is none.
  qreal CutWithin(qreal room) const;
  // Removes the part above cut and returns its objects; the rest of the
  // band moves up to the top.
  std::vector<TPreparedObject> TakeTop(qreal cut);

 private:
  std::vector<TPreparedObject> m_objects;
  qreal m_height;
};
