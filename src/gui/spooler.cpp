/*
 * Asks the platform's print system whether it accepted a job that Qt reported as sent. One
 * implementation is chosen at compile time. The constructor runs before the job is handed over and
 * Accepted runs right after it, on the same thread. On platforms other than Linux and Windows
 * every job counts as accepted.
 */
#include "gui/spooler.h"

#if defined(Q_OS_LINUX)
#include <cups/cups.h>
#elif defined(Q_OS_WIN)
#include "gui/spooler_win.h"
#endif

namespace {
const QString kRefused = QStringLiteral("打印任务被打印机拒绝：%1");
}

#if defined(Q_OS_LINUX)

// Any successful request leaves IPP_STATUS_OK behind; listing the printers
// talks to the same server the job goes to and succeeds whenever one is
// installed.
TSpoolerCheck::TSpoolerCheck(const QString &printer) : m_printer(printer) {
  // The reply itself is discarded; only its effect on the thread's last status matters, so that a
  // stale error does not count against this job.
  ippDelete(cupsDoRequest(CUPS_HTTP_DEFAULT, ippNewRequest(IPP_OP_CUPS_GET_PRINTERS), "/"));
}

bool TSpoolerCheck::Accepted(QString *error) const {
  const ipp_status_t status = cupsLastError();
  // The IPP success codes run from IPP_STATUS_OK up to IPP_STATUS_OK_EVENTS_COMPLETE; any status
  // above them is a refusal.
  if (status <= IPP_STATUS_OK_EVENTS_COMPLETE) return true;
  *error = kRefused.arg(QString::fromUtf8(cupsLastErrorString()));
  return false;
}

#elif defined(Q_OS_WIN)

// A snapshot of the queue, so that Accepted can judge only the jobs that appear after it.
TSpoolerCheck::TSpoolerCheck(const QString &printer)
    : m_printer(printer), m_jobsBefore(SpoolerJobIdsWin(printer.toStdWString())) {}

bool TSpoolerCheck::Accepted(QString *error) const {
  const std::wstring problem = SpoolerProblemWin(m_printer.toStdWString(), m_jobsBefore);
  if (problem.empty()) return true;
  *error = kRefused.arg(QString::fromStdWString(problem));
  return false;
}

#else

TSpoolerCheck::TSpoolerCheck(const QString &printer) : m_printer(printer) {}
bool TSpoolerCheck::Accepted(QString *) const { return true; }

#endif
