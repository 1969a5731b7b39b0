#include "core/instancelock.h"

#include <QLockFile>
#include <memory>

#include "core/identity.h"

namespace {
std::unique_ptr<QLockFile> &HeldLock() {
  static std::unique_ptr<QLockFile> lock;
  return lock;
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
  // Qt takes a lock for live when a process of the recorded id runs and
  // its name cannot be told apart: after a power cut the id may belong to
  // another program by now (on Windows ids are given out alike at every
  // boot; a system process's name cannot even be read), or to this very
  // process, and the terminal would refuse to start for good. What proves
  // a live holder is the system's own hold on the file (an open handle on
  // Windows, a lock on Linux): removeStaleLockFile() fails while it lasts.
  if (!lock->tryLock(0) && !(lock->removeStaleLockFile() && lock->tryLock(0)) &&
      !lock->tryLock(waitMs))
    return false;
  held = std::move(lock);
  return true;
}

void ReleaseInstanceLock() { HeldLock().reset(); }
