#pragma once
// TStopEvent: a manual-reset event that is never reset. The GUI thread
// signals it when the program closes; the start-up loader tests it before
// every row it reads and stops at once.
#include <atomic>

class TStopEvent {
 public:
  void Signal() { m_signalled.store(true, std::memory_order_release); }
  bool IsSignalled() const { return m_signalled.load(std::memory_order_acquire); }

 private:
  std::atomic<bool> m_signalled{false};
};
