#include "gui/waitscope.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QEvent>
#include <QList>
#include <QPointer>
#include <qpa/qwindowsysteminterface.h>

namespace {

// What the operator does through the window system: buttons, keys,
// shortcuts, the wheel, touch, pens, drag and drop, and closing a window
// from its frame.
bool IsOperatorInput(const QEvent *event) {
  if (!event->spontaneous()) return false;
  switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::NonClientAreaMouseButtonPress:
    case QEvent::NonClientAreaMouseButtonRelease:
    case QEvent::NonClientAreaMouseButtonDblClick:
    case QEvent::NonClientAreaMouseMove:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::InputMethod:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
    case QEvent::Close:
      return true;
    default:
      return false;
  }
}

struct TDeferred {
  QPointer<QObject> context;
  std::function<void()> work;
};

// The application-wide filter; installed while a wait runs, so it sits
// before every other filter and sees the input first.
class TInputGate : public QObject {
 public:
  int waits = 0;
  int pauses = 0;
  QList<TDeferred> deferred;

  bool Dropping() const { return waits > 0 && pauses == 0; }

  void Begin() {
    if (waits++ == 0 && qApp) qApp->installEventFilter(this);
  }

  void End() {
    if (waits == 1 && pauses == 0) DropPendingInput();
    if (--waits > 0) return;
    if (qApp) qApp->removeEventFilter(this);
    ReleaseDeferred();
  }

  // Lets the queued window-system events through this filter now: input
  // is dropped, everything else (paints, geometry) is done. Input that a
  // loop excluding it left behind (in Qt's own queue, or the X connection's)
  // is handed out only after a wake-up of the event dispatcher, and the
  // last call takes what is still in Qt's queue.
  void DropPendingInput() {
    if (!qobject_cast<QApplication *>(QCoreApplication::instance())) return;
    if (QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance())
      dispatcher->wakeUp();
    QCoreApplication::processEvents();
    QWindowSystemInterface::sendWindowSystemEvents(QEventLoop::AllEvents);
  }

 protected:
  bool eventFilter(QObject *watched, QEvent *event) override {
    if (Dropping() && IsOperatorInput(event)) return true;
    return QObject::eventFilter(watched, event);
  }

 private:
  // Each piece goes through the event loop; one that finds a new wait
  // running by then waits for that one too.
  void ReleaseDeferred() {
    const QList<TDeferred> due = std::exchange(deferred, {});
    for (const TDeferred &item : due) {
      if (!item.context) continue;
      QMetaObject::invokeMethod(
          item.context, [item] { RunAfterWaits(item.context, item.work); }, Qt::QueuedConnection);
    }
  }
};

TInputGate &Gate() {
  static TInputGate gate;
  return gate;
}

}  // namespace

TWaitScope::TWaitScope() { Gate().Begin(); }

TWaitScope::~TWaitScope() { Gate().End(); }

bool Waiting() { return Gate().waits > 0; }

TWaitPause::TWaitPause() {
  TInputGate &gate = Gate();
  if (gate.Dropping()) gate.DropPendingInput();
  ++gate.pauses;
}

TWaitPause::~TWaitPause() { --Gate().pauses; }

void RunAfterWaits(QObject *context, std::function<void()> work) {
  if (!context) return;
  if (!Waiting()) {
    work();
    return;
  }
  Gate().deferred.append({context, std::move(work)});
}
