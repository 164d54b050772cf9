#pragma once

#include <cstdint>
#include <optional>

namespace storage_service::control {

// The machine's processor time and memory as the kernel counts them (/proc/stat, /proc/meminfo).
// A plain value; ReadMachineLoad may be called from any thread.
struct MachineLoad {
  uint64_t cpuBusy = 0;   // clock ticks of every processor that were not idle, since boot
  uint64_t cpuTotal = 0;  // clock ticks of every processor, since boot
  uint64_t memoryTotal = 0;      // bytes
  uint64_t memoryAvailable = 0;  // bytes a program could still have without swapping
};

// The current readings; nullopt when the kernel's files cannot be read.
std::optional<MachineLoad> ReadMachineLoad();

// The share of processor time that was busy between two readings, 0 to 100; 0 when no time
// passed between them.
uint8_t CpuLoadPercent(const MachineLoad& before, const MachineLoad& now);

// The share of memory in use, 0 to 100; 0 without a total.
uint8_t MemoryLoadPercent(const MachineLoad& load);

}  // namespace storage_service::control
