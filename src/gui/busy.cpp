#include "gui/busy.h"

#include <QApplication>
#include <QMovie>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <memory>
#include <optional>

#include "core/runlog.h"
#include "gui/waitscope.h"
#include "gui/windowdisabler.h"

namespace {

const QString BusyPicture = QStringLiteral(":/images/BUSY_ANI_GIF.gif");
const QString MissingPictureText = QStringLiteral("找不到忙碌动画资源 %1");

// The overlay: a copy of the screen under it with the current frame drawn
// on top, so the picture's transparent parts show what was there.
class TBusyOverlay : public QWidget {
 public:
  TBusyOverlay(QMovie &movie, const QRect &geometry, const QPixmap &background)
      : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                             Qt::WindowDoesNotAcceptFocus),
        m_movie(movie),
        m_background(background) {
    setObjectName(QStringLiteral("AppBusyOverlay"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    setGeometry(geometry);
    connect(&m_movie, &QMovie::frameChanged, this, [this] { update(); });
  }

 protected:
  void paintEvent(QPaintEvent *) override {
    QPainter painter(this);
    if (!m_background.isNull()) painter.drawPixmap(rect(), m_background);
    painter.drawPixmap(0, 0, m_movie.currentPixmap());
  }

 private:
  QMovie &m_movie;
  QPixmap m_background;
};

// The one animation; a child of the application object so it goes with it.
class TAppBusy : public QObject {
 public:
  TAppBusy() : QObject(qApp), m_movie(BusyPicture) {
    if (!m_movie.isValid()) LogWarning(MissingPictureText.arg(BusyPicture));
    m_movie.jumpToFrame(0);
  }

  void Start() {
    if (m_nesting++ > 0) return;
    m_wait.emplace();
    if (m_pauses == 0) ShowOverlay();
  }

  void Stop(bool force) {
    if (m_nesting == 0) return;
    m_nesting = force ? 0 : m_nesting - 1;
    if (m_nesting > 0) return;
    if (m_overlay) HideOverlay();
    // Ending the wait does what is pending (the repaints of the windows
    // just enabled) and drops the input made meanwhile.
    m_wait.reset();
  }

  void Pause() {
    if (m_pauses++ == 0 && m_overlay) HideOverlay();
  }

  void Resume() {
    if (m_pauses == 0) return;
    if (--m_pauses == 0 && m_nesting > 0 && !m_overlay) ShowOverlay();
  }

  bool Active() const { return m_nesting > 0; }

 private:
  void ShowOverlay() {
    QApplication::setOverrideCursor(Qt::BlankCursor);
    RepaintActiveWindow();

    QScreen *screen = QGuiApplication::primaryScreen();
    const QSize size = m_movie.currentPixmap().size();
    QRect geometry(QPoint(0, 0), size);
    QPixmap background;
    if (screen) {
      geometry.moveCenter(screen->geometry().center());
      background = screen->grabWindow(0, geometry.x(), geometry.y(), size.width(), size.height());
    }
    m_overlay = std::make_unique<TBusyOverlay>(m_movie, geometry, background);
    m_overlay->show();
    m_movie.start();  // QMovie follows each frame's own delay
    m_disabler.DisableAllExcept(m_overlay.get());
  }

  void HideOverlay() {
    m_movie.stop();
    m_movie.jumpToFrame(0);
    m_overlay.reset();
    m_disabler.EnableAll();
    QApplication::restoreOverrideCursor();
  }

  // So the screen copy under the overlay shows the current state.
  static void RepaintActiveWindow() {
    if (QWidget *active = QApplication::activeWindow()) {
      active->repaint();
      return;
    }
    for (QWidget *window : QApplication::topLevelWidgets())
      if (window->isVisible()) window->repaint();
  }

  int m_nesting = 0;
  int m_pauses = 0;  // while above 0 the overlay stays away
  QMovie m_movie;
  std::unique_ptr<TBusyOverlay> m_overlay;
  TWindowDisabler m_disabler;
  std::optional<TWaitScope> m_wait;  // while the animation is on
};

QPointer<TAppBusy> instance;
int countWithoutWidgets = 0;  // only counted when there is no QApplication

bool HaveWidgets() { return qobject_cast<QApplication *>(QCoreApplication::instance()); }

}  // namespace

void AppBusy(bool on) {
  if (!HaveWidgets()) {
    countWithoutWidgets = on ? countWithoutWidgets + 1 : qMax(0, countWithoutWidgets - 1);
    return;
  }
  if (!instance) {
    if (!on) return;
    instance = new TAppBusy;
  }
  if (on)
    instance->Start();
  else
    instance->Stop(false);
}

bool AppBusyActive() { return instance ? instance->Active() : countWithoutWidgets > 0; }

TBusyPause::TBusyPause() {
  if (instance) instance->Pause();
}

TBusyPause::~TBusyPause() {
  if (instance) instance->Resume();
}

void FinalizeAppBusy() {
  countWithoutWidgets = 0;
  if (!instance) return;
  instance->Stop(true);
  delete instance;
}
