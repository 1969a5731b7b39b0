#pragma once
// TNylonTubeStats: the monthly tube demand of the covering machines
// ("铝管需求汇总"), computed without widgets: the week layout of the month,
// the grid's columns and rows, the hint line and the chart series. The
// statistics page and korvane-cli only show it.
//
// The grid covers whole Monday-to-Sunday weeks: from d0, the Monday on or
// before the first of the month, to d1 (exclusive), the Monday on or after
// the first of the next month. Column 0 holds the tube kind label; then one
// column per day, a week column after each Sunday, and the month column
// last. Days outside the month are shown (greyed) and count for their week,
// never for the month.
//
// Tubes are summed as 64-bit integers. A cell that no plan detail touched is
// blank (it counts as 0 in the chart and the totals).
#include <QDate>
#include <QHash>
#include <QList>
#include <QPointF>
#include <QString>
#include <QStringList>
#include <vector>

#include "production/planstatus.h"

enum class TStatsColumnKind { Label, Day, Week, Month };

struct TStatsColumn {
  TStatsColumnKind Kind = TStatsColumnKind::Day;
  QString Header;        // two lines joined by CR LF, as the grid shows them
  QDate Day;             // the day of a day column, else null
  bool InMonth = false;  // a day column of the shown month
  bool IsTotal() const { return Kind == TStatsColumnKind::Week || Kind == TStatsColumnKind::Month; }
};

struct TStatsRow {
  QString Label;
  std::vector<qint64> Values;  // per column; [0] unused
  std::vector<bool> Touched;   // a plan detail added to the cell
  // The cell as shown: blank when untouched, else thousands-separated.
  QString Text(int column) const;
};

// One line of the chart: the days of the month of one grid row.
struct TStatsSeries {
  QString Title;
  TRgb Colour;
  bool Total = false;  // the "合计" line: solid; the others are dotted
  QString Marker;      // cross, diagonalCross, star, triangle, diamond, circle; square for 合计
  QList<QPointF> Points;  // x = day of the month, y = tubes
};

class TNylonTubeStats {
 public:
  // The statistics of the month of `month` (any day of it), laid out and
  // empty until Fill.
  explicit TNylonTubeStats(const QDate &month);

  // Reads the month's start and advance-preparation plan details from the
  // ERP in one query and adds the spindles of each machine inside the
  // department filter (TDeptFilter text) to its tube kind and day. Details
  // whose machine or tech card is unknown are logged and skipped. A
  // database error is thrown; the rows counted so far stay, and the
  // statistics are Incomplete from then on.
  void Fill(const QString &deptFilter = {});
  // A Fill stopped by an error: the numbers are too low and must not leave
  // the screen (export) as if they were the month's.
  bool Incomplete() const { return m_incomplete; }
  // Adds n tubes of kind label on day (the rows stay in label order).
  void Add(const QString &label, const QDate &day, qint64 n);

  QDate Month() const { return m_month; }  // the first day
  QDate D0() const { return m_d0; }
  QDate D1() const { return m_d1; }
  int DaysInMonth() const { return m_month.daysInMonth(); }

  QString Title() const;      // "yyyy年mm月铝管需求汇总"
  QString AxisTitle() const;  // "yyyy年mm月"
  QString HintLine() const;

  const std::vector<TStatsColumn> &Columns() const { return m_columns; }
  int DayColumn(const QDate &day) const;   // for d0 <= day < d1
  int WeekColumn(const QDate &day) const;  // the column after that week's Sunday
  int MonthColumn() const { return int(m_columns.size()) - 1; }

  // Data rows in label order; the "合计" row apart.
  const std::vector<TStatsRow> &Rows() const { return m_rows; }
  const TStatsRow &Total() const { return m_total; }

  // The chart: one series per data row, then the 合计 series, with the
  // days of the month only (week and month columns are not plotted).
  std::vector<TStatsSeries> Series() const;
  // Top of the chart's left axis: 50000, or the smallest multiple of 10000
  // holding the largest plotted value when that one exceeds 50000.
  qint64 AxisMaximum() const;

  // The month before / after the month of m, as their first day.
  static QDate PrevMonth(const QDate &m);
  static QDate NextMonth(const QDate &m);
  // Whole-number labels compare as integers, any others byte by byte
  // (UTF-8); since every label ends in "管", "10管" sorts before "9管".
  static bool LabelLess(const QString &a, const QString &b);
  // The hint of a chart point: "     5日 8管 1,234支".
  static QString PointHint(double day, const QString &title, double tubes);
  static QString TubeLabel(const QString &tubeSpec) { return tubeSpec + QStringLiteral("管"); }
  static TRgb SeriesColour(int row);  // row 1 … (first data row = 1)
  static QString SeriesMarker(int row);

 private:
  void Layout();
  TStatsRow &RowOf(const QString &label);
  TStatsRow NewRow(const QString &label) const;
  static void AddTo(TStatsRow &row, int column, qint64 n);

  QDate m_month;
  QDate m_d0;
  QDate m_d1;
  std::vector<TStatsColumn> m_columns;
  std::vector<TStatsRow> m_rows;
  QHash<QString, size_t> m_rowIndex;  // row of each label
  TStatsRow m_total;
  bool m_incomplete = false;
};
