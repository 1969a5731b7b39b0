#pragma once
// TCardReaderBuffer: turns the badge-card reader's keystrokes into card
// numbers. The reader types a number key by key; the number is complete once
// no key of it has arrived for CardNumberCompleteMs. Every complete number is
// queued and announced to the target with exactly one UM_CARD_READ; the main
// window then takes it with TakeCardNumber().
//
// Threads: AddKey() is called by the platform backend (GUI thread on Windows,
// the device thread on Linux), TakeCardNumber() by the GUI thread, and the
// completion check runs on the buffer's own thread between Start() and Stop().
// All state is guarded by one lock. Times come from Now(), so tests drive the
// rule with a fake clock through CheckCompletion() without the thread.
// Owned by the card reader listener (TRawInputKeyboard).
#include <QMutex>
#include <QObject>
#include <QQueue>
#include <QString>
#include <QThread>
#include <QWaitCondition>
#include <memory>

// A number is complete this many milliseconds after its last keystroke.
inline constexpr qint64 CardNumberCompleteMs = 200;

class TCardReaderBuffer {
 public:
  // target receives UM_CARD_READ (both parameters 0); it must outlive Stop().
  explicit TCardReaderBuffer(QObject *target);
  ~TCardReaderBuffer();  // Stop()
  TCardReaderBuffer(const TCardReaderBuffer &) = delete;
  TCardReaderBuffer &operator=(const TCardReaderBuffer &) = delete;

  // One character typed by the reader (its key released); the Enter key
  // arrives as the carriage return and stays part of the number.
  void AddKey(QChar character);
  // Completes the pending number when its last key is CardNumberCompleteMs
  // old: queues it and posts UM_CARD_READ. True when it did.
  bool CheckCompletion();
  // The oldest complete number not yet taken; empty when there is none.
  QString TakeCardNumber();

  // The completion thread: waits until the pending number is due, completes
  // it, and sleeps while nothing is pending.
  void Start();
  void Stop();

  QObject *Target() const { return m_target; }

 private:
  // Milliseconds until the pending number is due; < 0 when nothing is
  // pending. Called under the lock.
  qint64 MsUntilCompleteLocked();
  void Run();

  QObject *const m_target;

  QMutex m_lock;
  QWaitCondition m_wake;       // a key arrived, or Stop()
  QString m_pending;           // the number being typed
  qint64 m_lastKeyTime = 0;    // ms since the epoch; 0 = nothing pending
  QQueue<QString> m_complete;  // announced, not yet taken; oldest first
  bool m_stopping = false;

  std::unique_ptr<QThread> m_thread;
};
