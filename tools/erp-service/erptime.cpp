#include "erp-service/erptime.h"

#include <ctime>

namespace erpservice {

int64_t ErpTimeFromUnix(int64_t unixSeconds) { return unixSeconds - kErpTimeShiftSeconds; }

int64_t ErpTimeNow() { return ErpTimeFromUnix(static_cast<int64_t>(std::time(nullptr))); }

}  // namespace erpservice
