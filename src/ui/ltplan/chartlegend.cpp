/*
 * Paints a legend with symbols of a fixed width. SetEntries stores the series, resizes the widget
 * to sizeHint and repaints. sizeHint and paintEvent use the same LineHeight, so the widget fits
 * its lines exactly.
 */
#include "ui/ltplan/chartlegend.h"

#include <QPainter>

namespace {
constexpr int kPadding = 6;  // around the lines and between symbol and name
}

TChartLegend::TChartLegend(QWidget *parent) : QWidget(parent) {
  setObjectName(QStringLiteral("ChartLegend"));
  setAttribute(Qt::WA_TransparentForMouseEvents);  // the chart's hints go on beneath
}

void TChartLegend::SetEntries(const QList<TEntry> &entries) {
  m_entries = entries;
  resize(sizeHint());
  update();
}

// Lines are at least 12 pixels tall plus padding; with a 17-pixel font a line is 23 pixels.
int TChartLegend::LineHeight() const { return qMax(fontMetrics().height(), 12) + kPadding; }

QSize TChartLegend::sizeHint() const {
  int nameWidth = 0;
  for (const TEntry &entry : m_entries)
    nameWidth = qMax(nameWidth, fontMetrics().horizontalAdvance(entry.name));
  // The width holds padding on the left, between symbol and name, and on the right; the height is
  // the top padding plus one line per entry, so three entries of 23 pixels give 6 + 69 = 75.
  return {kPadding * 3 + kSymbolWidth + nameWidth, kPadding + LineHeight() * int(m_entries.size())};
}

void TChartLegend::paintEvent(QPaintEvent *) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const int line = LineHeight();
  int top = kPadding;
  for (const TEntry &entry : m_entries) {
    const int middle = top + line / 2;
    QPen pen = entry.pen;
    pen.setCapStyle(Qt::FlatCap);  // the symbol ends where its width ends
    painter.setPen(pen);
    painter.drawLine(QPointF(kPadding, middle), QPointF(kPadding + kSymbolWidth, middle));
    // Centres the marker on the symbol: a 10-pixel marker starts 20 pixels into the 50-pixel line.
    const QPoint markerAt(kPadding + (kSymbolWidth - entry.marker.width()) / 2,
                          middle - entry.marker.height() / 2);
    painter.drawImage(markerAt, entry.marker);
    // Names use the palette's text colour, not the series pen.
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(QRect(kPadding * 2 + kSymbolWidth, top, width(), line),
                     Qt::AlignLeft | Qt::AlignVCenter, entry.name);
    top += line;
  }
}
