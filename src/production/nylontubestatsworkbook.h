#pragma once
// TNylonTubeStatsWorkbook: the monthly tube statistics as an .xlsx file for
// the tube store, which works in spreadsheets (a CSV would mangle the
// Chinese text when double-clicked). One sheet laid out like the grid:
// header row with two-line wrapped headers, numbers as numbers, blank cells
// where no plan detail counted, the total row and the week and month columns
// bold, the neighbour months' days grey, header row and label column frozen.
// With sumOnly the day columns are hidden, not dropped.
#include <QDate>
#include <QString>

class TNylonTubeStats;

class TNylonTubeStatsWorkbook {
 public:
  // Writes the file; returns an empty text, or the message to show when the
  // file cannot be written (it names the file and the reason, e.g. the file
  // being open in another program) or the statistics are Incomplete. The
  // file is replaced whole or not at all.
  static QString Save(const TNylonTubeStats &stats, bool sumOnly, const QString &fileName);
  // "铝管需求汇总_yyyy-mm.xlsx"
  static QString DefaultFileName(const QDate &month);
};
