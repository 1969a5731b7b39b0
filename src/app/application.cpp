#include "app/application.h"

#include "core/messagebox.h"
#include "core/runlog.h"
#include "data/sqlerror.h"

TKorvaneApplication::TKorvaneApplication(int &argc, char **argv) : QApplication(argc, argv) {}

bool TKorvaneApplication::notify(QObject *receiver, QEvent *event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (const EKorvaneError &error) {
    ShowError(error.Message());
  } catch (const std::exception &error) {
    ShowError(QString::fromLocal8Bit(error.what()));
  }
  return false;
}

void TKorvaneApplication::ShowError(const QString &message) {
  LogError(message);
  // The box runs its own event loop; a handler that fails again on every
  // repaint must not stack up boxes, so errors meanwhile are only logged.
  if (m_showingError) return;
  m_showingError = true;
  ShowMessage(message, MsgIcon::Error);
  m_showingError = false;
}
