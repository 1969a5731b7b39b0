/*
 * Paints a three-panel bar itself and keeps only the texts, the progress and the clock's colon
 * state it draws from. PanelRect works out the layout again on every call from the font, the panel
 * text and the clock text, so painting, partial repaints and click tests all use the same
 * boundaries. Each setter stores its value, then either queues a full update or repaints at once
 * only the panel it changes.
 */
#include "app/statusbar.h"

#include <QImage>
#include <QLinearGradient>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>

#include "core/appclock.h"

namespace {

const QStringList FailureWords = {QStringLiteral("失败"), QStringLiteral("错误")};
const QString ClockFormatColon = QStringLiteral("MM月dd日 ddd hh:mm");
const QString ClockFormatBlank = QStringLiteral("MM月dd日 ddd hh mm");
const QString ClockBracketOpen = QStringLiteral("【");
const QString ClockBracketClose = QStringLiteral("】");
const QString FontName = QStringLiteral("微软雅黑");
const QString ClockFontName = QStringLiteral("黑体");
constexpr int FontPixels = 16;
constexpr int BarHeight = 32;
constexpr int VersionPanelPadding = 3;

const QColor FailureColour(255, 0, 0);
const QColor FailureTextColour(255, 255, 0);
const QColor GradientStart(32, 0, 255);
const QColor BarRestColour(166, 200, 240);
const QColor StatusTextColour(255, 255, 255);
const QColor ClockColour(0, 0, 128);
const QColor ClockTextColour(255, 255, 0);

// Text without an opaque background: drawn in its colour on black, then
// ORed into the panel, so the panel's colour shows through the letters'
// dark parts (and e.g. yellow on red stays yellow).
void DrawTextOred(QPainter &painter, const QRect &rect, const QString &text, const QFont &font,
                  const QColor &colour) {
  // Sizes the offscreen image in device pixels so the ORed text stays sharp on scaled screens: a
  // 200×32 panel at ratio 1.5 gets a 300×48 image.
  const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
  QImage image((QSizeF(rect.size()) * ratio).toSize(), QImage::Format_RGB32);
  image.setDevicePixelRatio(ratio);
  image.fill(Qt::black);
  {
    QPainter imagePainter(&image);
    imagePainter.setFont(font);
    imagePainter.setPen(colour);
    imagePainter.drawText(QRect(QPoint(0, 0), rect.size()), Qt::AlignCenter, text);
  }
  // save/restore keeps the OR composition mode from carrying over into later drawing with this
  // painter.
  painter.save();
  painter.setCompositionMode(QPainter::RasterOp_SourceOrDestination);
  painter.drawImage(rect.topLeft(), image);
  painter.restore();
}

}  // namespace

TMainStatusBar::TMainStatusBar(QWidget *parent) : QWidget(parent) {
  QFont barFont(FontName);
  barFont.setPixelSize(FontPixels);
  setFont(barFont);
  setFixedHeight(BarHeight);
  // Every clock and progress change repaints: keep it to our own drawing.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void TMainStatusBar::SetPanelText(const QString &text) {
  m_panelText = text;
  update();  // panel widths depend on this text
}

void TMainStatusBar::SetStatusText(const QString &text) {
  m_statusText = text;
  RepaintPanel(1);
}

void TMainStatusBar::SetProgress(int progress) {
  // Out-of-range values become 0, not 100, so SetProgress(150) shows an empty bar.
  m_progress = progress >= 0 && progress <= 100 ? progress : 0;
  RepaintPanel(1);
}

bool TMainStatusBar::Failed() const {
  for (const QString &word : FailureWords)
    if (m_statusText.contains(word)) return true;
  return false;
}

QString TMainStatusBar::ClockText() const {
  // The colon state picks the format, so the text and its measured width follow every tick;
  // QLocale::system() supplies the weekday name for ddd.
  return QLocale::system().toString(Now(), m_clockColon ? ClockFormatColon : ClockFormatBlank);
}

void TMainStatusBar::ClockTick() {
  m_clockColon = !m_clockColon;
  RepaintPanel(2);
}

QRect TMainStatusBar::PanelRect(int panel) const {
  // Panel 0 fits its text, the clock fits its text in brackets, and the
  // status panel takes what is left.
  const QFontMetrics metrics(font());
  const int versionWidth = metrics.horizontalAdvance(m_panelText) + VersionPanelPadding;
  const int clockWidth =
      metrics.horizontalAdvance(ClockBracketOpen + ClockText() + ClockBracketClose);
  // Example: width 100, version 40 and clock 80 give a status width of 0 through qMax, and the
  // clock panel then gets only the remaining 60 pixels.
  const int statusWidth = qMax(0, width() - versionWidth - clockWidth);
  switch (panel) {
    case 0:
      return QRect(0, 0, versionWidth, height());
    case 1:
      return QRect(versionWidth, 0, statusWidth, height());
    default:
      return QRect(versionWidth + statusWidth, 0, width() - versionWidth - statusWidth, height());
  }
}

void TMainStatusBar::RepaintPanel(int panel) {
  // repaint() paints the region at once instead of queuing it; a hidden bar skips this.
  if (isVisible()) repaint(PanelRect(panel));
}

void TMainStatusBar::paintEvent(QPaintEvent *) {
  QPainter painter(this);
  DrawVersionPanel(painter, PanelRect(0));
  DrawStatusPanel(painter, PanelRect(1));
  DrawClockPanel(painter, PanelRect(2));
}

void TMainStatusBar::DrawVersionPanel(QPainter &painter, const QRect &rect) const {
  painter.fillRect(rect, palette().window());
  painter.setPen(palette().color(QPalette::Mid));
  painter.drawLine(rect.topRight(), rect.bottomRight());
  painter.setPen(palette().color(QPalette::WindowText));
  painter.drawText(rect.adjusted(1, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, m_panelText);
}

void TMainStatusBar::DrawStatusPanel(QPainter &painter, const QRect &rect) const {
  QColor textColour = StatusTextColour;
  if (Failed()) {
    painter.fillRect(rect, FailureColour);
    textColour = FailureTextColour;
  } else {
    // Example: progress 40 on a 200-pixel panel gives done 80 and g 102, so a gradient from
    // (32,0,255) to (32,102,153) fills 80 pixels and the rest colour fills 120.
    const double x = qBound(0.0, m_progress / 100.0, 1.0);
    const int done = qRound(rect.width() * x);
    // At 0 % no gradient is drawn and at 100 % the rest fill is skipped, so neither fill gets a
    // zero width.
    if (done > 0) {
      const int g = qRound(255 * x);
      QLinearGradient gradient(rect.left(), 0, rect.left() + done, 0);
      gradient.setColorAt(0, GradientStart);
      gradient.setColorAt(1, QColor(32, g, 255 - g));
      painter.fillRect(QRect(rect.left(), rect.top(), done, rect.height()), gradient);
    }
    if (done < rect.width())
      painter.fillRect(QRect(rect.left() + done, rect.top(), rect.width() - done, rect.height()),
                       BarRestColour);
  }
  DrawTextOred(painter, rect, m_statusText, font(), textColour);
}

void TMainStatusBar::DrawClockPanel(QPainter &painter, const QRect &rect) const {
  painter.fillRect(rect, ClockColour);
  // The clock panel's width is measured in the bar font by PanelRect, not in this font.
  QFont clockFont(ClockFontName);
  clockFont.setPixelSize(FontPixels);
  DrawTextOred(painter, rect, ClockText(), clockFont, ClockTextColour);
}

void TMainStatusBar::mousePressEvent(QMouseEvent *event) {
  // The panel rects sit side by side without overlap, so a press emits PanelClicked for at most
  // one panel, and the event still goes on to QWidget.
  for (int panel = 0; panel < 3; ++panel)
    if (PanelRect(panel).contains(event->position().toPoint())) emit PanelClicked(panel);
  QWidget::mousePressEvent(event);
}
