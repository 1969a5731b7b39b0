#pragma once
// The program-wide production data (covering machines, tech cards, code
// lists, attendance shifts) is made on first use by its access function
// (BFMachines(), TechCards(), ...) and freed by FreeProductionData() at
// program end, in reverse order of creation. Tests call it between cases so
// that the next use reads the fresh databases.
#include <functional>
#include <memory>
#include <mutex>

void FreeProductionData();

namespace production_detail {
std::recursive_mutex &InstanceMutex();
void RegisterFree(std::function<void()> free);
}  // namespace production_detail

// The one instance held by holder, made by make() on first use. Creation
// may run on the start-up loader thread; the lock keeps two first uses from
// making two instances.
template <class T, class Make>
T &ProductionInstance(std::unique_ptr<T> &holder, Make make) {
  std::lock_guard lock(production_detail::InstanceMutex());
  if (!holder) {
    holder = make();
    production_detail::RegisterFree([&holder] { holder.reset(); });
  }
  return *holder;
}
