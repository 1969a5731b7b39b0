#pragma once
// The start-up's one-instance rule (see core/instancelock.h): called once
// the data folder is known and before the run log opens.
#include "app/options.h"

// How long a start with "skip-upgrade" (the update installer restarting the
// new program) waits for the old one to end.
constexpr int UpdateRestartWaitMs = 30000;

// Takes the instance lock; with "skip-upgrade" it waits for it first. When
// another instance holds it, shows "程序已经在运行" and returns false: the
// program then ends without touching the other's files.
bool EnsureSingleInstance(const TAppOptions &options);
