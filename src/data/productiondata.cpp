/*
 * Keeps the release callbacks that ProductionInstance registers and runs them newest first, under
 * the shared recursive mutex.
 */
#include "data/productiondata.h"

#include <vector>

namespace {

std::vector<std::function<void()>> &frees() {
  static std::vector<std::function<void()>> list;
  return list;
}

}  // namespace

std::recursive_mutex &production_detail::InstanceMutex() {
  static std::recursive_mutex mutex;
  return mutex;
}

void production_detail::RegisterFree(std::function<void()> free) {
  frees().push_back(std::move(free));
}

void FreeProductionData() {
  std::lock_guard lock(production_detail::InstanceMutex());
  while (!frees().empty()) {
    // Each callback is taken off the list before it runs, so the loop ends even if a callback
    // throws.
    auto free = std::move(frees().back());
    frees().pop_back();
    free();
  }
}
