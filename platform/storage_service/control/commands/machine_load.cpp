/*
 * Reads the kernel's processor and memory counters and turns them into percentages. Processor
 * ticks are running totals, so a load takes two readings and their difference, while a single
 * reading is enough for memory.
 */
#include "platform/storage_service/control/commands/machine_load.h"

#include <fstream>
#include <sstream>
#include <string>

namespace storage_service::control {

std::optional<MachineLoad> ReadMachineLoad() {
  MachineLoad load;
  std::ifstream stat("/proc/stat");
  std::string cpu;
  if (!(stat >> cpu) || cpu != "cpu") return std::nullopt;
  // user nice system idle iowait irq softirq steal: idle and iowait are the time not busy.
  for (int field = 0; field < 8; ++field) {
    uint64_t ticks = 0;
    // A line with fewer than eight counters runs on into the next line's name, which is no number:
    // the loop then ends with the ticks added so far.
    if (!(stat >> ticks)) break;
    load.cpuTotal += ticks;
    if (field != 3 && field != 4) load.cpuBusy += ticks;
  }
  std::ifstream meminfo("/proc/meminfo");
  std::string line;
  while (std::getline(meminfo, line)) {
    std::istringstream fields(line);
    std::string name;
    uint64_t kib = 0;
    if (!(fields >> name >> kib)) continue;
    if (name == "MemTotal:") load.memoryTotal = kib * 1024;
    if (name == "MemAvailable:") load.memoryAvailable = kib * 1024;
  }
  if (load.cpuTotal == 0 || load.memoryTotal == 0) return std::nullopt;
  return load;
}

uint8_t CpuLoadPercent(const MachineLoad& before, const MachineLoad& now) {
  if (now.cpuTotal <= before.cpuTotal || now.cpuBusy < before.cpuBusy) return 0;
  const uint64_t busy = now.cpuBusy - before.cpuBusy;
  const uint64_t total = now.cpuTotal - before.cpuTotal;
  // Busy 300 to 450 and total 1000 to 1200 give 150 * 100 / 200 = 75. The cap holds the result at
  // 100 when idle ticks went backwards.
  return static_cast<uint8_t>(busy >= total ? 100 : busy * 100 / total);
}

uint8_t MemoryLoadPercent(const MachineLoad& load) {
  if (load.memoryTotal == 0 || load.memoryAvailable >= load.memoryTotal) return 0;
  return static_cast<uint8_t>((load.memoryTotal - load.memoryAvailable) * 100 / load.memoryTotal);
}

}  // namespace storage_service::control
