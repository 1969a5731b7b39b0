#include "core/instancelock.h"

#include <QCoreApplication>
#include <QLockFile>
#include <QSysInfo>
#include <memory>

#include "core/identity.h"

namespace {
std::unique_ptr<QLockFile> &HeldLock() {
  static std::unique_ptr<QLockFile> lock;
  return lock;
}
// A lock file naming this very process on this computer was left by a
// program that died: this process does not hold it yet. Qt takes the
// process id for a live holder, so after a power cut a terminal whose
// program got the same id again (Windows gives ids out alike at every
// boot) would refuse to start for good. The file is still only removed
// when no live QLockFile keeps it open (removeStaleLockFile).
bool HeldUnderOwnProcessId(const QLockFile &lock) {
  qint64 pid = 0;
  QString host, application;
  return lock.getLockInfo(&pid, &host, &application) &&
         pid == QCoreApplication::applicationPid() && host == QSysInfo::machineHostName();
}

}  // namespace

QString InstanceLockFileName() { return DataFolder() + QStringLiteral("korvane.lock"); }

bool TakeInstanceLock(int waitMs) {
  std::unique_ptr<QLockFile> &held = HeldLock();
  if (held) return true;
  auto lock = std::make_unique<QLockFile>(InstanceLockFileName());
  // A program may run for weeks: only a dead holder makes the lock stale,
  // never its age.
  lock->setStaleLockTime(0);
  if (!lock->tryLock(0)) {
    if (HeldUnderOwnProcessId(*lock) && lock->removeStaleLockFile()) lock->tryLock(0);
    if (!lock->isLocked() && !lock->tryLock(waitMs)) return false;
  }
  held = std::move(lock);
  return true;
}

void ReleaseInstanceLock() { HeldLock().reset(); }
