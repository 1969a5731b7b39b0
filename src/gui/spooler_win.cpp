// Windows only (no Qt here): the printer's status (PRINTER_INFO_2) and its
// jobs (JOB_INFO_1), read through the spooler's own API.
#include "gui/spooler_win.h"

#include <windows.h>
#include <winspool.h>

#include <vector>

namespace {

// The printer handle, closed when it goes out of scope.
struct TPrinterHandle {
  HANDLE handle = nullptr;
  explicit TPrinterHandle(const std::wstring &name) {
    // OpenPrinterW takes a non-const name pointer. When the call fails, handle stays null, and
    // callers test it before any use.
    if (!OpenPrinterW(const_cast<wchar_t *>(name.c_str()), &handle, nullptr)) handle = nullptr;
  }
  ~TPrinterHandle() {
    if (handle) ClosePrinter(handle);
  }
  // Copies are not allowed, because a copy would close the same handle twice.
  TPrinterHandle(const TPrinterHandle &) = delete;
  TPrinterHandle &operator=(const TPrinterHandle &) = delete;
};

std::vector<BYTE> PrinterInfo(HANDLE printer) {
  DWORD needed = 0;
  // The first call has no buffer and only reports the size that is needed. A zero size means the
  // printer's information could not be read, and an empty vector is returned.
  GetPrinterW(printer, 2, nullptr, 0, &needed);
  if (needed == 0) return {};
  std::vector<BYTE> buffer(needed);
  if (!GetPrinterW(printer, 2, buffer.data(), needed, &needed)) return {};
  return buffer;
}

std::vector<BYTE> Jobs(HANDLE printer, DWORD *count) {
  DWORD needed = 0;
  *count = 0;
  // Lists up to 0xFFFF jobs from the first position at level 1, using the same size-then-fill
  // pattern. On failure the count is set to zero so that callers loop over nothing.
  EnumJobsW(printer, 0, 0xFFFF, 1, nullptr, 0, &needed, count);
  if (needed == 0) return {};
  std::vector<BYTE> buffer(needed);
  if (!EnumJobsW(printer, 0, 0xFFFF, 1, buffer.data(), needed, &needed, count)) {
    *count = 0;
    return {};
  }
  return buffer;
}

// The printer states under which nothing comes out of it.
std::wstring PrinterStatusProblem(DWORD status, DWORD attributes) {
  // Checks run in a fixed order and the first match wins. For example, a printer that is both
  // offline and out of paper is reported as offline.
  if (attributes & PRINTER_ATTRIBUTE_WORK_OFFLINE) return L"打印机设为脱机使用";
  if (status & PRINTER_STATUS_OFFLINE) return L"打印机脱机";
  if (status & PRINTER_STATUS_NOT_AVAILABLE) return L"打印机不可用";
  if (status & PRINTER_STATUS_PENDING_DELETION) return L"打印机正在被删除";
  if (status & PRINTER_STATUS_ERROR) return L"打印机出错";
  if (status & PRINTER_STATUS_PAPER_OUT) return L"打印机缺纸";
  if (status & PRINTER_STATUS_PAPER_JAM) return L"打印机卡纸";
  if (status & PRINTER_STATUS_DOOR_OPEN) return L"打印机盖板打开";
  if (status & PRINTER_STATUS_NO_TONER) return L"打印机没有墨粉";
  if (status & PRINTER_STATUS_USER_INTERVENTION) return L"打印机需要人工处理";
  return {};
}

std::wstring JobStatusProblem(DWORD status) {
  // Only status bits that mean the job will not print are reported. A job that is merely spooling
  // or printing yields an empty string.
  if (status & (JOB_STATUS_DELETING | JOB_STATUS_DELETED)) return L"打印任务已被删除";
  if (status & JOB_STATUS_ERROR) return L"打印任务出错";
  if (status & JOB_STATUS_OFFLINE) return L"打印机脱机";
  if (status & JOB_STATUS_PAPEROUT) return L"打印机缺纸";
  if (status & JOB_STATUS_BLOCKED_DEVQ) return L"打印任务被驱动程序阻止";
  if (status & JOB_STATUS_USER_INTERVENTION) return L"打印任务需要人工处理";
  return {};
}

}  // namespace

std::set<unsigned long> SpoolerJobIdsWin(const std::wstring &printer) {
  std::set<unsigned long> ids;
  TPrinterHandle handle(printer);
  // A printer that cannot be opened gives an empty snapshot. Every job found later then counts as
  // new.
  if (!handle.handle) return ids;
  DWORD count = 0;
  const std::vector<BYTE> buffer = Jobs(handle.handle, &count);
  const auto *jobs = reinterpret_cast<const JOB_INFO_1W *>(buffer.data());
  for (DWORD i = 0; i < count; ++i) ids.insert(jobs[i].JobId);
  return ids;
}

std::wstring SpoolerProblemWin(const std::wstring &printer, const std::set<unsigned long> &before) {
  TPrinterHandle handle(printer);
  // GetLastError is read right after the failed open, because nothing else runs in between.
  if (!handle.handle) return L"无法打开打印机（错误" + std::to_wstring(GetLastError()) + L"）";
  const std::vector<BYTE> info = PrinterInfo(handle.handle);
  // When the printer's status cannot be read, the check goes straight to the jobs.
  if (!info.empty()) {
    const auto *printerInfo = reinterpret_cast<const PRINTER_INFO_2W *>(info.data());
    const std::wstring problem = PrinterStatusProblem(printerInfo->Status, printerInfo->Attributes);
    if (!problem.empty()) return problem;
  }
  DWORD count = 0;
  const std::vector<BYTE> buffer = Jobs(handle.handle, &count);
  const auto *jobs = reinterpret_cast<const JOB_INFO_1W *>(buffer.data());
  for (DWORD i = 0; i < count; ++i) {
    // Jobs that were already queued before this one are skipped, so an older stuck job does not
    // fail this print.
    if (before.count(jobs[i].JobId)) continue;
    const std::wstring problem = JobStatusProblem(jobs[i].Status);
    if (!problem.empty()) return problem;
  }
  // An empty answer means the job counts as accepted, including when neither the status nor the
  // jobs could be read.
  return {};
}
