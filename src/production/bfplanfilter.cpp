/*
 * Splits the filter text into prefixes without their leading control and space characters, then
 * tests a machine's Position against them.
 */
#include "production/bfplanfilter.h"

#include "production/machines.h"

bool TDeptFilter::Set(const QString &text) {
  if (text == m_text) return false;
  m_text = text;
  m_prefixes.clear();
  for (const QString &piece : text.split(QLatin1Char('|'))) {
    qsizetype start = 0;
    while (start < piece.size() && piece.at(start).unicode() >= 1 &&
           piece.at(start).unicode() <= 32)
      ++start;
    if (start < piece.size()) m_prefixes.append(piece.mid(start));
  }
  return true;
}

bool TDeptFilter::Visible(const TBFMachine *machine) const {
  if (!machine) return false;
  // Only an empty text shows everything; a text of blank pieces leaves no prefixes and hides every
  // machine.
  if (m_text.isEmpty()) return true;
  for (const QString &prefix : m_prefixes)
    if (machine->Position.startsWith(prefix)) return true;
  return false;
}
