#pragma once
// The ERP's integer times. The program shows an ERP time u as the local
// date-time that lies u + 28800 - 60 * bias seconds after 1970-01-01 00:00
// (bias = UTC - local time in minutes), so the ERP stores
//   u = local_naive_seconds - 28800 + 60 * bias
// where local_naive_seconds reads the local wall-clock time as if it were
// UTC. Since local_naive_seconds = unix_seconds - 60 * bias, that is
// unix_seconds - 28800 in every time zone.
#include <cstdint>

namespace erpservice {

inline constexpr int64_t kErpTimeShiftSeconds = 28800;

int64_t ErpTimeFromUnix(int64_t unixSeconds);
int64_t ErpTimeNow();

}  // namespace erpservice
