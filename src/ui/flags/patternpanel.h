#pragma once
// TPatternPanel: one choice of the flag maker, a colour (its caption is the
// colour's name) or a shape (its caption is the glyph, its hint the shape's
// name). A selected panel shows a raised outer and a lowered inner bevel.
#include <QFrame>

class TPatternPanel : public QFrame {
  Q_OBJECT
 public:
  TPatternPanel(const QString &caption, const QString &hint, const QColor &background,
                const QColor &textColour, int fontPixels, QWidget *parent = nullptr);

  QString Caption() const { return m_caption; }
  QString Hint() const { return m_hint; }
  QColor TextColour() const { return m_textColour; }
  QColor Background() const { return m_background; }
  bool Selected() const { return m_selected; }
  void SetSelected(bool selected);

 signals:
  void clicked(TPatternPanel *panel);

 protected:
  void paintEvent(QPaintEvent *event) override;
  void mouseReleaseEvent(QMouseEvent *event) override;

 private:
  QString m_caption;
  QString m_hint;
  QColor m_background;
  QColor m_textColour;
  bool m_selected = false;
};
