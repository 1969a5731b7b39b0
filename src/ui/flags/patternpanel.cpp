/*
 * Paints a flag-maker choice as a panel filled with its background colour and its caption centred
 * in the shop font at the given pixel size. While selected, it adds two bevels, and a left release
 * inside it emits clicked with the panel itself.
 */
#include "ui/flags/patternpanel.h"

#include <qdrawutil.h>

#include <QMouseEvent>
#include <QPainter>

#include "ui/flags/shopfont.h"

namespace {
// Width of each bevel; the inner bevel sits inside the outer one, so a selected panel gives 6
// pixels per side to its border.
constexpr int kBevel = 3;
}

TPatternPanel::TPatternPanel(const QString &caption, const QString &hint, const QColor &background,
                             const QColor &textColour, int fontPixels, QWidget *parent)
    : QFrame(parent),
      m_caption(caption),
      m_hint(hint),
      m_background(background),
      m_textColour(textColour) {
  setFont(ShopFont(font(), fontPixels));
  if (!hint.isEmpty()) setToolTip(hint);
  setMinimumSize(40, 40);
}

void TPatternPanel::SetSelected(bool selected) {
  // An unchanged state causes no repaint.
  if (selected == m_selected) return;
  m_selected = selected;
  update();
}

void TPatternPanel::paintEvent(QPaintEvent *) {
  QPainter painter(this);
  painter.fillRect(rect(), m_background);
  if (m_selected) {
    // Outer bevel is raised (sunken false); the inner one, inset by kBevel, is sunken.
    qDrawShadePanel(&painter, rect(), palette(), false, kBevel);
    qDrawShadePanel(&painter, rect().adjusted(kBevel, kBevel, -kBevel, -kBevel), palette(), true,
                    kBevel);
  }
  painter.setPen(m_textColour);
  painter.setFont(font());
  painter.drawText(rect(), Qt::AlignCenter, m_caption);
}

void TPatternPanel::mouseReleaseEvent(QMouseEvent *event) {
  // A release that ends outside the panel, as after dragging off it, is not a click.
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
    emit clicked(this);
}
