/*
 * Takes the instance lock, waiting UpdateRestartWaitMs for it with skip-upgrade set and zero
 * otherwise, and warns when it fails.
 */
#include "app/singleinstance.h"

#include "core/instancelock.h"
#include "core/messagebox.h"

namespace {
const QString AlreadyRunningText = QStringLiteral("程序已经在运行");
}  // namespace

bool EnsureSingleInstance(const TAppOptions &options) {
  if (TakeInstanceLock(options.SkipUpgrade ? UpdateRestartWaitMs : 0)) return true;
  ShowMessage(AlreadyRunningText, MsgIcon::Warning);
  return false;
}
