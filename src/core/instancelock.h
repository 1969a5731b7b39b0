#pragma once
// One running program per data folder. A second instance would truncate the
// first one's run log and, on Windows, share the card reader's raw input, so
// the program takes a lock file in DataFolder() before its run log opens.
// The lock is a QLockFile: a lock left behind by a program that died (the
// system no longer holds the file for it) is taken over.
#include <QString>

// The lock file's path: DataFolder() + "korvane.lock".
QString InstanceLockFileName();
// Takes the lock, waiting up to waitMs for the instance holding it to end
// (0: only a look). True when this process holds it now; it is kept until
// ReleaseInstanceLock() or the end of the process.
bool TakeInstanceLock(int waitMs);
void ReleaseInstanceLock();
