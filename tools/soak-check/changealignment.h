#pragma once
// Lines up two sequences of keys that should be the same sequence (the
// changes the ERP applied for a terminal, the rows its operation log got)
// with a longest common subsequence: what is left over on either side has no
// partner. Common beginnings and ends are matched first, so a long soak with
// a few faults costs little; the table is built only for the middle.
#include <QStringList>
#include <vector>

struct TAlignment {
  std::vector<qsizetype> unmatchedLeft;   // indices into left, ascending
  std::vector<qsizetype> unmatchedRight;  // indices into right, ascending
};

TAlignment AlignSequences(const QStringList &left, const QStringList &right);
