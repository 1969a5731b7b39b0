/*
 * Disables the other visible, enabled top-level windows and records them, so EnableAll re-enables
 * only those still alive.
 */
#include "gui/windowdisabler.h"

#include <QApplication>

void TWindowDisabler::DisableAllExcept(const QWidget *except) {
  const QWidgetList windows = QApplication::topLevelWidgets();
  for (QWidget *window : windows) {
    // Windows already disabled are not recorded, so whoever disabled them restores them.
    if (window == except || !window->isVisible() || !window->isEnabled()) continue;
    window->setEnabled(false);
    m_windows.append(window);
  }
}

void TWindowDisabler::EnableAll() {
  for (const QPointer<QWidget> &window : std::as_const(m_windows))
    if (window) window->setEnabled(true);
  m_windows.clear();
}
