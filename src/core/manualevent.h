#pragma once
// TManualEvent: a manual-reset event. Set() wakes every waiter and the event
// stays signalled until Reset(). Used between the start-up loader thread
// (which signals the end of the production-data load) and the GUI thread
// (which waits for it in short steps while it keeps the screen alive).
#include <chrono>
#include <condition_variable>
#include <mutex>

class TManualEvent {
 public:
  void Set() {
    {
      std::lock_guard lock(m_mutex);
      m_signalled = true;
    }
    m_changed.notify_all();
  }
  void Reset() {
    std::lock_guard lock(m_mutex);
    m_signalled = false;
  }
  bool IsSet() const {
    std::lock_guard lock(m_mutex);
    return m_signalled;
  }
  // True when signalled within the given time.
  bool Wait(int milliseconds) {
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, std::chrono::milliseconds(milliseconds), [this] { return m_signalled; });
  }

 private:
  mutable std::mutex m_mutex;
  std::condition_variable m_changed;
  bool m_signalled = false;
};
