#pragma once
// TWindowDisabler: disables the program's other windows while a window of
// ours (busy overlay, progress window) must be the only one that reacts,
// and later re-enables exactly those it disabled. Windows that were
// already disabled (by another disabler, or a modal dialog) are left
// alone, so nested users restore the state in the right order.
#include <QList>
#include <QPointer>
#include <QWidget>

class TWindowDisabler {
 public:
  // Disables every visible, enabled top-level window except `except`.
  void DisableAllExcept(const QWidget *except);
  // Re-enables the windows disabled above that still exist.
  void EnableAll();

 private:
  QList<QPointer<QWidget>> m_windows;
};
