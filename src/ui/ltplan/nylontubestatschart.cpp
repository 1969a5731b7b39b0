/*
 * A Qt Charts view that draws the monthly tube statistics as one line series per stats line. The
 * constructor builds the two value axes once and adds them to the chart. Show() resets their
 * maxima and the bottom title, replaces every series with new line series attached to those axes,
 * and hands the same pens and marker images to a separate TChartLegend widget. PlaceLegend(), run
 * after Show() and on each resize, moves that widget to the right and widens the chart's right
 * margin to match. Mouse moves resolve the nearest point through HintAt(); saving goes through the
 * shared chart actions.
 */
#include "ui/ltplan/nylontubestatschart.h"

#include <QContextMenuEvent>
#include <QLineSeries>
#include <QPainter>
#include <QValueAxis>

#include "production/nylontubestats.h"
#include "ui/ltplan/chartactions.h"
#include "ui/ltplan/chartlegend.h"
#include "ui/ltplan/chartmarker.h"

namespace {

constexpr int kMarkerSize = 11;  // pixels
constexpr int kLegendGap = 10;   // pixels between the legend and the view's edge
// Only the starting top of the left axis; Show() replaces it with the stats' own maximum.
constexpr qreal kFixedAxisMaximum = 50000;

QColor ColourOf(const TRgb &rgb) { return QColor(rgb.r, rgb.g, rgb.b); }

}  // namespace

// The chart is given to the constructor: a chart set later would leave the
// view's default chart unowned.
TNylonTubeStatsChart::TNylonTubeStatsChart(QWidget *parent) : QChartView(new QChart, parent) {
  setObjectName(QStringLiteral("chtNylonTubeStats"));
  setRenderHint(QPainter::Antialiasing);
  setMouseTracking(true);
  QChart *chart = this->chart();
  chart->setBackgroundBrush(Qt::white);
  // Our legend at the right, with symbols of a fixed width; the chart keeps
  // its own margins and makes room for it on the right.
  chart->legend()->setVisible(false);
  // Kept once, so PlaceLegend() adds the legend's room to these margins and not to margins it has
  // already widened: a legend 120 px wide always gives a right margin of the base plus 130.
  m_margins = chart->margins();
  m_legend = new TChartLegend(this);
  m_axisY = new QValueAxis;
  m_axisY->setTitleText(QStringLiteral("数量"));
  m_axisY->setRange(0, kFixedAxisMaximum);
  m_axisY->setLabelFormat(QStringLiteral("%d"));
  m_axisX = new QValueAxis;
  m_axisX->setTitleText(QStringLiteral("日期"));
  // Day 1 stays the left end; Show() moves only the maximum, to the month's length.
  m_axisX->setRange(1, 31);
  m_axisX->setLabelFormat(QStringLiteral("%d"));
  // Dynamic ticks anchored at 1 with an interval of 1 put a mark on every whole day.
  m_axisX->setTickType(QValueAxis::TicksDynamic);
  m_axisX->setTickAnchor(1);
  m_axisX->setTickInterval(1);
  chart->addAxis(m_axisY, Qt::AlignLeft);
  chart->addAxis(m_axisX, Qt::AlignBottom);
}

void TNylonTubeStatsChart::Show(const TNylonTubeStats &stats) {
  QChart *chart = this->chart();
  m_month = stats.Month();
  m_axisX->setTitleText(stats.AxisTitle());
  m_axisX->setMax(stats.DaysInMonth());
  m_axisY->setMax(qreal(stats.AxisMaximum()));
  // Removes and deletes the previous month's series; the axes belong to the chart, not to the
  // series, so they stay.
  chart->removeAllSeries();
  QList<TChartLegend::TEntry> legend;
  for (const TStatsSeries &line : stats.Series()) {
    auto *series = new QLineSeries(chart);
    series->setName(line.Title);
    const QColor colour = ColourOf(line.Colour);
    QPen pen(colour, line.Total ? 2 : 1, line.Total ? Qt::SolidLine : Qt::DotLine);
    series->setPen(pen);
    series->setPointsVisible(true);
    series->setMarkerSize(kMarkerSize);
    series->setLightMarker(MarkerImage(line.Marker, colour));
    series->setProperty("markerStyle", line.Marker);
    series->replace(line.Points);
    // The series joins the chart before it is attached to the axes the chart already holds.
    chart->addSeries(series);
    series->attachAxis(m_axisX);
    series->attachAxis(m_axisY);
    // The legend gets the same pen and marker image as the line, so both look alike.
    legend.append({line.Title, pen, series->lightMarker()});
  }
  m_legend->SetEntries(legend);
  PlaceLegend();
}

// Right of the plot, in the middle; the chart keeps room for it.
void TNylonTubeStatsChart::PlaceLegend() {
  const QSize size = m_legend->sizeHint();
  // For a view of 800×400 and a legend of 120×80, the legend sits at (670, 160).
  m_legend->setGeometry(width() - size.width() - kLegendGap, (height() - size.height()) / 2,
                        size.width(), size.height());
  chart()->setMargins(m_margins + QMargins(0, 0, size.width() + kLegendGap, 0));
}

void TNylonTubeStatsChart::resizeEvent(QResizeEvent *event) {
  QChartView::resizeEvent(event);
  PlaceLegend();
}

QImage TNylonTubeStatsChart::MarkerImage(const QString &style, const QColor &colour) {
  return ChartMarkerImage(style, colour, kMarkerSize);
}

QString TNylonTubeStatsChart::HintAt(const QPoint &viewPos) const {
  // The nearest point within reach, over all lines (they may run close).
  QChart *chart = this->chart();
  // Only points closer than kHintReach count; a point at the same distance as the best so far
  // replaces it.
  qreal nearest = kHintReach;
  QString hint;
  for (QAbstractSeries *abstract : chart->series()) {
    // Show() adds only QLineSeries, which this cast relies on.
    auto *series = static_cast<QLineSeries *>(abstract);
    for (const QPointF &point : series->points()) {
      // The point goes from chart values to chart item coordinates, then to the scene, then to the
      // view, the same space as viewPos.
      const QPointF at = mapFromScene(chart->mapToScene(chart->mapToPosition(point, series)));
      const qreal distance = QLineF(at, QPointF(viewPos)).length();
      if (distance > nearest) continue;
      nearest = distance;
      hint = TNylonTubeStats::PointHint(point.x(), series->name(), point.y());
    }
  }
  return hint;
}

void TNylonTubeStatsChart::mouseMoveEvent(QMouseEvent *event) {
  // The base class handles the move first; the hint is an addition.
  QChartView::mouseMoveEvent(event);
  ShowChartHint(*this, HintAt(event->position().toPoint()), event->globalPosition().toPoint());
}

void TNylonTubeStatsChart::contextMenuEvent(QContextMenuEvent *event) {
  // The shown month goes to the shared save action along with the menu position.
  OfferSaveChart(*this, m_month, event->globalPos());
}

QString TNylonTubeStatsChart::SaveImage(const QString &fileName) {
  return SaveChartImage(*this, fileName);
}
