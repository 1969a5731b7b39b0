/*
 * Pushes mouse and key input into Qt's window-system queue in asynchronous mode, so it reaches
 * widgets only when the event loop next runs. A click is a press then a release at a widget point
 * mapped into its top-level window. Keys go to the widget's window.
 */
#include "support/windowinput.h"

#include <qpa/qwindowsysteminterface.h>

#include <QWidget>
#include <QWindow>

namespace {

using Queued = QWindowSystemInterface::AsynchronousDelivery;

void QueueMouse(QWidget *widget, QPoint at, QEvent::Type type, Qt::MouseButtons held) {
  QWidget *top = widget->window();
  if (at == QPoint(-1, -1)) at = widget->rect().center();
  QWindowSystemInterface::handleMouseEvent<Queued>(
      top->windowHandle(), QPointF(widget->mapTo(top, at)), QPointF(widget->mapToGlobal(at)), held,
      Qt::LeftButton, type);
}

}  // namespace

void QueueClick(QWidget *widget, QPoint at) {
  QueueMouse(widget, at, QEvent::MouseButtonPress, Qt::LeftButton);
  // The release reports no buttons held, while the changed button stays LeftButton.
  QueueMouse(widget, at, QEvent::MouseButtonRelease, Qt::NoButton);
}

void QueueDoubleClick(QWidget *widget, QPoint at) {
  QueueClick(widget, at);
  QueueClick(widget, at);
}

void QueueKey(QWidget *widget, int key) {
  QWindow *window = widget->window()->windowHandle();
  QWindowSystemInterface::handleKeyEvent<Queued>(window, QEvent::KeyPress, key, Qt::NoModifier);
  QWindowSystemInterface::handleKeyEvent<Queued>(window, QEvent::KeyRelease, key, Qt::NoModifier);
}
