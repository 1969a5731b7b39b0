// The build stamp of the second program executable that the update tests
// upload: later than any real build.
#include "core/version.h"

extern const char BuildTimeStamp[] = KORVANE_LATER_STAMP;
