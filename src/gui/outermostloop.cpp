#include "gui/outermostloop.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QThread>
#include <QTimer>

namespace {

// Without a running loop nobody emits aboutToBlock: look now and then.
constexpr int PollMs = 20;
// More modal windows than a program ever stacks: a window that refuses to
// close must not keep the loop below spinning.
constexpr int MaxModalWindows = 16;

bool NoModalWindow() { return QApplication::activeModalWidget() == nullptr; }

int LoopLevel() { return QThread::currentThread()->loopLevel(); }

// Deletes itself once it has run its work or its context has gone.
class TOutermostRunner : public QObject {
 public:
  TOutermostRunner(QObject *context, std::function<void()> work)
      : m_context(context), m_work(std::move(work)) {
    // The dispatcher is about to wait for input: the loop that waits has no
    // handler running below it. Level 1 is the application's own loop.
    if (auto *dispatcher = QAbstractEventDispatcher::instance())
      connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, [this] {
        if (LoopLevel() == 1) TryRun();
      });
    connect(&m_poll, &QTimer::timeout, this, [this] {
      if (LoopLevel() == 0) TryRun();
    });
    m_poll.start(PollMs);
  }

  void TryRun() {
    if (m_done) return;
    if (m_context && !NoModalWindow()) return;
    m_done = true;
    m_poll.stop();
    if (m_context) m_work();
    deleteLater();
  }

 private:
  QPointer<QObject> m_context;
  std::function<void()> m_work;
  QTimer m_poll;
  bool m_done = false;
};

}  // namespace

void RunAtOutermostLoop(QObject *context, std::function<void()> work) {
  if (LoopLevel() == 0 && NoModalWindow()) {
    work();
    return;
  }
  new TOutermostRunner(context, std::move(work));
}

void RejectModalWindows() {
  for (int i = 0; i < MaxModalWindows; ++i) {
    QWidget *modal = QApplication::activeModalWidget();
    if (!modal) return;
    if (auto *dialog = qobject_cast<QDialog *>(modal))
      dialog->reject();
    else
      modal->close();
    // A window that stays up (closeEvent ignored) is hidden instead, so the
    // next one can be reached.
    if (modal->isVisible()) modal->hide();
  }
}
