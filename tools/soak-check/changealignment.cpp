/*
 * Finds the unmatched keys of two sequences: it trims their common start and end, fills a
 * longest-common-subsequence table for the middle only, then walks the table from the front to
 * collect the unmatched indices of each side.
 */
#include "soak-check/changealignment.h"

#include <algorithm>

TAlignment AlignSequences(const QStringList &left, const QStringList &right) {
  qsizetype begin = 0;
  while (begin < left.size() && begin < right.size() && left[begin] == right[begin]) ++begin;
  qsizetype leftEnd = left.size(), rightEnd = right.size();
  while (leftEnd > begin && rightEnd > begin && left[leftEnd - 1] == right[rightEnd - 1]) {
    --leftEnd;
    --rightEnd;
  }
  // lengths[i][j]: the longest common subsequence of the middles' tails
  // from i and from j.
  const size_t rows = size_t(leftEnd - begin) + 1, columns = size_t(rightEnd - begin) + 1;
  std::vector<int> lengths(rows * columns, 0);
  const auto at = [&](size_t i, size_t j) -> int & { return lengths[i * columns + j]; };
  // The table is filled backwards, and its last row and column stay zero as the empty tails; i-- >
  // 0 ends after i = 0 without wrapping the unsigned index.
  for (size_t i = rows - 1; i-- > 0;)
    for (size_t j = columns - 1; j-- > 0;)
      at(i, j) = left[begin + qsizetype(i)] == right[begin + qsizetype(j)]
                     ? at(i + 1, j + 1) + 1
                     : std::max(at(i + 1, j), at(i, j + 1));

  TAlignment alignment;
  size_t i = 0, j = 0;
  while (i + 1 < rows && j + 1 < columns) {
    if (left[begin + qsizetype(i)] == right[begin + qsizetype(j)]) {
      ++i;
      ++j;
    } else if (at(i + 1, j) >= at(i, j + 1)) {
      alignment.unmatchedLeft.push_back(begin + qsizetype(i++));
    } else {
      alignment.unmatchedRight.push_back(begin + qsizetype(j++));
    }
  }
  // Once one side runs out, every key left on the other has no partner, and the indices stay
  // ascending.
  for (; i + 1 < rows; ++i) alignment.unmatchedLeft.push_back(begin + qsizetype(i));
  for (; j + 1 < columns; ++j) alignment.unmatchedRight.push_back(begin + qsizetype(j));
  return alignment;
}
