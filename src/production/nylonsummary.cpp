/*
 * Builds the nylon demand summary of one winding plan without widgets. The constructor walks the
 * plan's items in order and keeps those with a visible machine. For each kept item it fills the
 * row's cell texts, period colour and machine line count. MergedRuns then groups consecutive rows
 * whose time-slot texts are equal.
 */
#include "production/nylonsummary.h"

#include "production/ltplan.h"
#include "core/utilities.h"

#include <cmath>

const QStringList &TNylonSummary::ColumnTitles() {
  static const QStringList titles = {
      QStringLiteral("络筒生产时间段"), QStringLiteral("锦纶批号*捻向"),
      QStringLiteral("铝管\r\n规格"),   QStringLiteral("铝管标识"),
      QStringLiteral("备管数量"),       QStringLiteral("相关的包覆机台号")};
  return titles;
}

TNylonSummary::TNylonSummary(const TLTPlan &plan) {
  for (const auto &item : plan.Items().Items()) {
    if (!item->HasVisibleMachine()) continue;
    TNylonSummaryRow row;
    row.Item = item.get();
    row.Cells[ncWindow] = item->WindowText();
    row.Cells[ncTwistSpec] = item->TwistSpec;
    row.Cells[ncTubeSpec] = item->TubeSpec;
    row.Cells[ncFlag] = item->Flag;
    row.Cells[ncTubeCount] = FormatThousands(item->TubeCount());
    row.Cells[ncMachines] = item->MachinesText();
    row.PeriodIndex = item->PeriodIndex();
    row.Background = PeriodColour(row.PeriodIndex);
    // Counts the pieces between CR characters and drops empty ones, so a trailing CR adds no line.
    row.MachineLines =
        int(row.Cells[ncMachines].split(QLatin1Char('\r'), Qt::SkipEmptyParts).size());
    m_rows.push_back(std::move(row));
  }
}

// x = (k + 1) / 6 rounded half to even (the default rounding of nearbyint).
TRgb TNylonSummary::PeriodColour(int periodIndex) {
  const double x = (periodIndex + 1) / 6.0;
  // For k = 2, x = 0.5, which gives red 191 + 32 = 223 and blue 255 - 24 = 231.
  return {191 + int(std::nearbyint(64 * x)), 255, 255 - int(std::nearbyint(48 * x))};
}

QList<TRowRun> TNylonSummary::MergedRuns() const {
  QStringList texts;
  for (const TNylonSummaryRow &row : m_rows) texts.append(row.Cells[ncWindow]);
  return MergedRuns(texts);
}

QList<TRowRun> TNylonSummary::MergedRuns(const QStringList &slotTexts) {
  QList<TRowRun> runs;
  int first = 0;
  // The loop runs to size inclusive so that the last run is closed. For A, A, B, C, C it yields
  // {0,1} and {3,4}. An empty list or a single text yields no run.
  for (int i = 1; i <= slotTexts.size(); ++i) {
    if (i < slotTexts.size() && slotTexts.at(i) == slotTexts.at(first)) continue;
    if (i - 1 > first) runs.append({first, i - 1});
    first = i;
  }
  return runs;
}
