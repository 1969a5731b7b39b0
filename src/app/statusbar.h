#pragma once
// TMainStatusBar: the main window's status bar (SB), three panels drawn by
// us: 0 the version text or the update prompt; 1 the status text over a
// gradient progress bar, red with yellow text when the text reports a
// failure ("失败" or "错误"); 2 the clock on navy, whose colon blinks at
// every tick of the main window's prompt timer. Owned by the main window.
#include <QWidget>

class TMainStatusBar : public QWidget {
  Q_OBJECT
 public:
  explicit TMainStatusBar(QWidget *parent = nullptr);

  void SetPanelText(const QString &text);  // panel 0
  QString PanelText() const { return m_panelText; }
  void SetStatusText(const QString &text);  // panel 1
  QString StatusText() const { return m_statusText; }
  // 0 ... 100; anything else counts as 0.
  void SetProgress(int progress);
  int Progress() const { return m_progress; }
  // The status text reports a failure: panel 1 is drawn red.
  bool Failed() const;

  // "MM月dd日 ddd hh:mm", with a blank for the colon every other tick.
  QString ClockText() const;
  bool ClockColon() const { return m_clockColon; }
  // One clock tick: flips the colon and repaints the clock.
  void ClockTick();

  QRect PanelRect(int panel) const;

 signals:
  void PanelClicked(int panel);  // the update prompt reacts to clicks

 protected:
  void paintEvent(QPaintEvent *event) override;
  void mousePressEvent(QMouseEvent *event) override;

 private:
  void DrawVersionPanel(QPainter &painter, const QRect &rect) const;
  void DrawStatusPanel(QPainter &painter, const QRect &rect) const;
  void DrawClockPanel(QPainter &painter, const QRect &rect) const;
  void RepaintPanel(int panel);

  QString m_panelText;
  QString m_statusText;
  int m_progress = 0;
  bool m_clockColon = true;
};
