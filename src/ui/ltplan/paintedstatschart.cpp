/*
 * A plain QWidget that paints the statistics chart itself with QPainter, showing the same lines,
 * markers, legend and hints as the Qt Charts view. Show() copies the axis title, day count,
 * maximum and series from the stats, gives the legend its entries and schedules a repaint.
 * PlotArea() derives the plot rectangle from the widget size, fixed rooms and the legend width.
 * MapToPosition() maps a (day, count) pair into that rectangle, and paintEvent(), PaintAxes(),
 * PaintLines() and HintAt() all go through it. PaintLines() pairs each series with the legend
 * entry at the same index.
 */
#include "ui/ltplan/paintedstatschart.h"

#include <QContextMenuEvent>
#include <QPainter>

#include "ui/ltplan/chartactions.h"
#include "ui/ltplan/chartlegend.h"
#include "ui/ltplan/chartmarker.h"

namespace {

constexpr int kMarkerSize = 11;  // pixels
constexpr int kLegendGap = 10;   // pixels between the legend and the edge
constexpr int kYSteps = 4;       // five labels on the left axis, as Qt Charts shows
// Room around the plot for the axis labels and titles.
constexpr int kLeftRoom = 80;
constexpr int kBottomRoom = 56;
constexpr int kTopRoom = 16;
// Light grey for the grid lines behind the plot.
const QColor kGridColour(0xE0, 0xE0, 0xE0);

QColor ColourOf(const TRgb &rgb) { return QColor(rgb.r, rgb.g, rgb.b); }

QPen PenOf(const TStatsSeries &line) {
  return QPen(ColourOf(line.Colour), line.Total ? 2 : 1, line.Total ? Qt::SolidLine : Qt::DotLine);
}

}  // namespace

TPaintedStatsChart::TPaintedStatsChart(QWidget *parent) : QWidget(parent) {
  setObjectName(QStringLiteral("chtNylonTubeStats"));
  setMouseTracking(true);
  setAutoFillBackground(true);
  QPalette white = palette();
  white.setColor(QPalette::Window, Qt::white);
  setPalette(white);
  m_legend = new TChartLegend(this);
}

void TPaintedStatsChart::Show(const TNylonTubeStats &stats) {
  m_month = stats.Month();
  m_axisTitle = stats.AxisTitle();
  m_days = stats.DaysInMonth();
  m_maximum = qreal(stats.AxisMaximum());
  // The series are copied, so painting and hints do not depend on the stats object living on.
  m_series = stats.Series();
  QList<TChartLegend::TEntry> legend;
  for (const TStatsSeries &line : m_series)
    legend.append({line.Title, PenOf(line),
                   ChartMarkerImage(line.Marker, ColourOf(line.Colour), kMarkerSize)});
  m_legend->SetEntries(legend);
  PlaceLegend();
  // update() schedules a repaint instead of painting at once.
  update();
}

QRectF TPaintedStatsChart::PlotArea() const {
  // The room on the right is the legend width plus two gaps. In a widget 400 wide with a legend
  // 100 wide, the plot is 400 − 80 − 120 = 200 wide. qMax keeps both sides at least 1 on a tiny
  // widget.
  const int right = m_legend->sizeHint().width() + 2 * kLegendGap;
  return QRectF(kLeftRoom, kTopRoom, qMax(1, width() - kLeftRoom - right),
                qMax(1, height() - kTopRoom - kBottomRoom));
}

QPointF TPaintedStatsChart::MapToPosition(const QPointF &value) const {
  const QRectF plot = PlotArea();
  // Day 1 maps to the left edge and the last day to the right edge. With 31 days on a plot 300
  // wide, day 16 lands at left + 15/30 × 300 = left + 150. A one-day month uses a span of 1.
  const qreal spanX = qMax(1, m_days - 1);
  // A maximum of zero or less is treated as 1 to avoid dividing by zero; with a maximum of 50000
  // and a plot 200 high, 25000 lands 100 px above the bottom.
  const qreal maximum = m_maximum > 0 ? m_maximum : 1;
  return {plot.left() + (value.x() - 1) / spanX * plot.width(),
          plot.bottom() - value.y() / maximum * plot.height()};
}

void TPaintedStatsChart::paintEvent(QPaintEvent *) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF plot = PlotArea();
  PaintAxes(painter, plot);
  painter.save();
  // The clip reaches one marker size past the plot, so markers on the edge stay whole while
  // anything farther out is cut.
  painter.setClipRect(plot.adjusted(-kMarkerSize, -kMarkerSize, kMarkerSize, kMarkerSize));
  PaintLines(painter);
  painter.restore();
}

void TPaintedStatsChart::PaintAxes(QPainter &painter, const QRectF &plot) const {
  const QFontMetrics metrics = fontMetrics();
  const QColor text = palette().color(QPalette::WindowText);
  // Left axis: grid lines and labels at 0, ¼ … of the maximum.
  for (int step = 0; step <= kYSteps; ++step) {
    // With kYSteps of 4 and a maximum of 50000, the grid lines fall at 0, 12500, 25000, 37500 and
    // 50000.
    const qreal value = m_maximum * step / kYSteps;
    // The day passed here is unused; only the y position is taken.
    const qreal y = MapToPosition(QPointF(1, value)).y();
    painter.setPen(kGridColour);
    painter.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
    painter.setPen(text);
    // The label box ends 6 px left of the plot and is centred on the grid line.
    painter.drawText(QRectF(0, y - metrics.height(), plot.left() - 6, 2 * metrics.height()),
                     Qt::AlignRight | Qt::AlignVCenter, QString::number(qRound64(value)));
  }
  // Bottom axis: a mark and a label per day.
  for (int day = 1; day <= m_days; ++day) {
    const qreal x = MapToPosition(QPointF(day, 0)).x();
    painter.setPen(kGridColour);
    painter.drawLine(QPointF(x, plot.top()), QPointF(x, plot.bottom()));
    painter.setPen(text);
    // A 4 px tick hangs below the bottom axis at each day.
    painter.drawLine(QPointF(x, plot.bottom()), QPointF(x, plot.bottom() + 4));
    painter.drawText(QRectF(x - 20, plot.bottom() + 4, 40, metrics.height()), Qt::AlignCenter,
                     QString::number(day));
  }
  painter.setPen(QPen(text, 1));
  painter.drawLine(plot.bottomLeft(), plot.bottomRight());
  painter.drawLine(plot.bottomLeft(), plot.topLeft());
  // The titles: the month under the days, "数量" turned along the left axis.
  painter.drawText(
      QRectF(plot.left(), plot.bottom() + 8 + metrics.height(), plot.width(), metrics.height() + 4),
      Qt::AlignCenter, m_axisTitle);
  painter.save();
  // The origin moves to the left margin at the plot's vertical centre; turned by −90°, the text
  // runs bottom to top along the axis.
  painter.translate(metrics.height(), plot.center().y());
  painter.rotate(-90);
  painter.drawText(
      QRectF(-plot.height() / 2, -metrics.height(), plot.height(), metrics.height() + 4),
      Qt::AlignCenter, QStringLiteral("数量"));
  painter.restore();
}

// Each line with the pen and marker its legend entry was given in Show().
void TPaintedStatsChart::PaintLines(QPainter &painter) const {
  const QList<TChartLegend::TEntry> &entries = m_legend->Entries();
  // Stops at the shorter of the series list and the entry list, so a mismatch never indexes past
  // either.
  for (size_t i = 0; i < m_series.size() && i < size_t(entries.size()); ++i) {
    const TChartLegend::TEntry &entry = entries[qsizetype(i)];
    QPolygonF polyline;
    for (const QPointF &point : m_series[i].Points) polyline << MapToPosition(point);
    painter.setPen(entry.pen);
    painter.drawPolyline(polyline);
    // Offsets by half the image so each marker is centred on its point.
    const QPointF centre(entry.marker.width() / 2.0, entry.marker.height() / 2.0);
    for (const QPointF &at : polyline) painter.drawImage(at - centre, entry.marker);
  }
}

// Right of the plot, in the middle.
void TPaintedStatsChart::PlaceLegend() {
  const QSize size = m_legend->sizeHint();
  // Only the legend moves; PlotArea() already leaves room for it, so no margins change.
  m_legend->setGeometry(width() - size.width() - kLegendGap, (height() - size.height()) / 2,
                        size.width(), size.height());
}

void TPaintedStatsChart::resizeEvent(QResizeEvent *event) {
  QWidget::resizeEvent(event);
  PlaceLegend();
}

QString TPaintedStatsChart::HintAt(const QPoint &pos) const {
  // The nearest point within reach, over all lines (they may run close).
  qreal nearest = kHintReach;
  QString hint;
  for (const TStatsSeries &line : m_series) {
    for (const QPointF &point : line.Points) {
      // Positions come from the same mapping as painting, so a hint matches a drawn marker.
      const qreal distance = QLineF(MapToPosition(point), QPointF(pos)).length();
      if (distance > nearest) continue;
      nearest = distance;
      hint = TNylonTubeStats::PointHint(point.x(), line.Title, point.y());
    }
  }
  return hint;
}

void TPaintedStatsChart::mouseMoveEvent(QMouseEvent *event) {
  ShowChartHint(*this, HintAt(event->position().toPoint()), event->globalPosition().toPoint());
}

void TPaintedStatsChart::contextMenuEvent(QContextMenuEvent *event) {
  // The shown month goes to the shared save action along with the menu position.
  OfferSaveChart(*this, m_month, event->globalPos());
}

QString TPaintedStatsChart::SaveImage(const QString &fileName) {
  return SaveChartImage(*this, fileName);
}
