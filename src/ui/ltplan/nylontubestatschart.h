#pragma once
// TNylonTubeStatsChart (chtNylonTubeStats): the line chart of the monthly
// tube statistics. One dotted line per tube kind and the solid black "合计"
// line, over the days of the month. Qt's line series draw no cross or star
// markers, so every series gets a light marker painted here; its name is the
// series' dynamic property "markerStyle".
//
// The axes are made once: left "数量" from 0 to 50000 (higher when a value
// does not fit), bottom with the month as title and a mark per day.
// Hovering within a few pixels of a point shows "<day>日 <kind> <tubes>支"
// with the hand cursor; the context menu offers "保存图表" (PNG).
#include <QChartView>
#include <QDate>
#include <QImage>
#include <QMargins>
#include <QString>

class QValueAxis;
class TChartLegend;
class TNylonTubeStats;

class TNylonTubeStatsChart : public QChartView {
  Q_OBJECT
 public:
  explicit TNylonTubeStatsChart(QWidget *parent = nullptr);

  // Replaces the series by those of stats; the axes stay.
  void Show(const TNylonTubeStats &stats);
  // The hint of the point within reach of viewPos (view coordinates), or
  // an empty text.
  QString HintAt(const QPoint &viewPos) const;
  // Saves the chart as a PNG; returns an empty text or the message to show.
  QString SaveImage(const QString &fileName);

  QValueAxis *AxisX() const { return m_axisX; }
  QValueAxis *AxisY() const { return m_axisY; }
  TChartLegend *Legend() const { return m_legend; }

  // A marker image: cross, diagonalCross, star, triangle, diamond, circle
  // or square, filled with colour.
  static QImage MarkerImage(const QString &style, const QColor &colour);
  // Pixels from a point within which the hint shows.
  static constexpr qreal kHintReach = 6;

 protected:
  void mouseMoveEvent(QMouseEvent *event) override;
  void contextMenuEvent(QContextMenuEvent *event) override;
  void resizeEvent(QResizeEvent *event) override;

 private:
  void PlaceLegend();

  QValueAxis *m_axisX = nullptr;
  QValueAxis *m_axisY = nullptr;
  TChartLegend *m_legend = nullptr;  // a child of the view
  QMargins m_margins;                // the chart's own, before the legend's room
  QDate m_month;
};
