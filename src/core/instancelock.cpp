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
  if (!lock->tryLock(waitMs)) return false;
  held = std::move(lock);
  return true;
}

void ReleaseInstanceLock() { HeldLock().reset(); }
