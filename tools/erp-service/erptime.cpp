#include "erp-service/erptime.h"

#include <chrono>

namespace erpservice {

int64_t ErpTimeFromUnix(int64_t unixSeconds) { return unixSeconds - kErpTimeShiftSeconds; }

// The precise clock, not time(): glibc's time() reads the coarse clock,
// which may still show the previous second when a caller's clock has
// already passed it.
int64_t ErpTimeNow() {
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  return ErpTimeFromUnix(std::chrono::duration_cast<std::chrono::seconds>(now).count());
}

}  // namespace erpservice
