#pragma once
// TPaintedStatsChart (chtNylonTubeStats): the line chart of the monthly
// tube statistics drawn with QPainter, for builds without Qt Charts (the
// Windows cross build). It shows what the Qt Charts view shows: left axis
// "数量" from 0 to the statistics' axis maximum in four steps, bottom axis
// with the month as title and a mark per day, one dotted line per tube
// kind and the solid "合计" line with their markers, our legend on the
// right; the same hint on hovering a point and "保存图表" in the context
// menu.
#include <QDate>
#include <QPointF>
#include <QWidget>
#include <vector>

#include "production/nylontubestats.h"

class TChartLegend;

class TPaintedStatsChart : public QWidget {
  Q_OBJECT
 public:
  explicit TPaintedStatsChart(QWidget *parent = nullptr);

  // Replaces the lines by those of stats.
  void Show(const TNylonTubeStats &stats);
  // The hint of the point within reach of pos (widget coordinates), or an
  // empty text.
  QString HintAt(const QPoint &pos) const;
  // Saves the chart as a PNG; returns an empty text or the message to show.
  QString SaveImage(const QString &fileName);

  TChartLegend *Legend() const { return m_legend; }
  // Where a value (x = day, y = tubes) is drawn, in widget coordinates.
  QPointF MapToPosition(const QPointF &value) const;
  // The rectangle the lines are drawn in.
  QRectF PlotArea() const;

  // Pixels from a point within which the hint shows.
  static constexpr qreal kHintReach = 6;

 protected:
  void paintEvent(QPaintEvent *event) override;
  void mouseMoveEvent(QMouseEvent *event) override;
  void contextMenuEvent(QContextMenuEvent *event) override;
  void resizeEvent(QResizeEvent *event) override;

 private:
  void PaintAxes(QPainter &painter, const QRectF &plot) const;
  void PaintLines(QPainter &painter) const;
  void PlaceLegend();

  std::vector<TStatsSeries> m_series;
  TChartLegend *m_legend = nullptr;  // a child, so a grab includes it
  QDate m_month;
  QString m_axisTitle = QStringLiteral("日期");
  int m_days = 31;
  qreal m_maximum = 50000;
};
