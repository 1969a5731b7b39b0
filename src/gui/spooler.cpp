#include "gui/spooler.h"

#if defined(Q_OS_LINUX)
#include <cups/cups.h>
#endif

namespace {
const QString kRefused = QStringLiteral("打印任务被打印机拒绝：%1");
}

#if defined(Q_OS_LINUX)

// Any successful request leaves IPP_STATUS_OK behind; listing the printers
// talks to the same server the job goes to and succeeds whenever one is
// installed.
void ResetSpoolerError() {
  ippDelete(cupsDoRequest(CUPS_HTTP_DEFAULT, ippNewRequest(IPP_OP_CUPS_GET_PRINTERS), "/"));
}

bool SpoolerAccepted(QString *error) {
  const ipp_status_t status = cupsLastError();
  if (status <= IPP_STATUS_OK_EVENTS_COMPLETE) return true;
  *error = kRefused.arg(QString::fromUtf8(cupsLastErrorString()));
  return false;
}

#else

void ResetSpoolerError() {}
bool SpoolerAccepted(QString *) { return true; }

#endif
