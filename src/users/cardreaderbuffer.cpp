#include "users/cardreaderbuffer.h"

#include <QDeadlineTimer>
#include <functional>

#include "core/appclock.h"
#include "data/messages.h"

namespace {

class TCompletionThread final : public QThread {
 public:
  explicit TCompletionThread(std::function<void()> body) : m_body(std::move(body)) {
    setObjectName(QStringLiteral("card reader completion"));
  }

 protected:
  void run() override { m_body(); }

 private:
  std::function<void()> m_body;
};

}  // namespace

TCardReaderBuffer::TCardReaderBuffer(QObject *target) : m_target(target) {}

TCardReaderBuffer::~TCardReaderBuffer() { Stop(); }

void TCardReaderBuffer::AddKey(QChar character) {
  QMutexLocker locker(&m_lock);
  m_pending += character;
  m_lastKeyTime = NowMSecsSinceEpoch();
  m_wake.wakeAll();
}

qint64 TCardReaderBuffer::MsUntilCompleteLocked() {
  if (m_lastKeyTime == 0) return -1;
  const qint64 now = NowMSecsSinceEpoch();
  // A clock set back while a number is pending would otherwise hold the
  // number until the clock catches up; count the wait from now instead.
  if (now < m_lastKeyTime) m_lastKeyTime = now;
  return qMax<qint64>(0, m_lastKeyTime + CardNumberCompleteMs - now);
}

bool TCardReaderBuffer::CheckCompletion() {
  {
    QMutexLocker locker(&m_lock);
    if (MsUntilCompleteLocked() != 0) return false;
    m_lastKeyTime = 0;
    // A number taken away unfinished leaves nothing to announce.
    if (m_pending.isEmpty()) return false;
    // Completed numbers queue apart from the next one being typed, so a
    // second swipe before the main window takes the first cannot run into
    // it, and each UM_CARD_READ takes exactly its own number.
    m_complete.enqueue(m_pending);
    m_pending.clear();
  }
  PostUserMessage(m_target, UM_CARD_READ, 0, 0);
  return true;
}

QString TCardReaderBuffer::TakeCardNumber() {
  QMutexLocker locker(&m_lock);
  return m_complete.isEmpty() ? QString() : m_complete.dequeue();
}

void TCardReaderBuffer::Start() {
  if (m_thread) return;
  {
    QMutexLocker locker(&m_lock);
    m_stopping = false;
  }
  m_thread = std::make_unique<TCompletionThread>([this] { Run(); });
  m_thread->start();
}

void TCardReaderBuffer::Stop() {
  if (!m_thread) return;
  {
    QMutexLocker locker(&m_lock);
    m_stopping = true;
    m_wake.wakeAll();
  }
  m_thread->wait();
  m_thread.reset();
}

void TCardReaderBuffer::Run() {
  for (;;) {
    {
      QMutexLocker locker(&m_lock);
      if (m_stopping) return;
      const qint64 waitMs = MsUntilCompleteLocked();
      if (waitMs < 0) {
        m_wake.wait(&m_lock);  // nothing pending: sleep until a key or Stop()
        continue;
      }
      if (waitMs > 0) {
        // A later key moves the deadline; the loop recomputes it.
        m_wake.wait(&m_lock, QDeadlineTimer(waitMs));
        continue;
      }
    }
    CheckCompletion();
  }
}
