#pragma once

#include <cstdint>
#include <string>

#include "console/backup/client/wire_bytes.h"

// _PARAM_OSTWAIN_CLIENT_GESYSINFO (476 bytes): manufacturer at 0 (128 bytes), processor
// description at 128 (64), processor speed at 192, processor count at 196, total and free
// memory in MB at 200 and 208.
struct _PARAM_OSTWAIN_CLIENT_GESYSINFO : backup_wire::Record<476> {
  static constexpr std::size_t kManufacturerOffset = 0;
  static constexpr std::size_t kManufacturerSpan = 128;
  static constexpr std::size_t kProcessorOffset = 128;
  static constexpr std::size_t kProcessorSpan = 64;
  static constexpr std::size_t kSpeedOffset = 192;
  static constexpr std::size_t kCountOffset = 196;
  static constexpr std::size_t kTotalMemoryOffset = 200;
  static constexpr std::size_t kFreeMemoryOffset = 208;
};

// A host's hardware summary; a plain value, all zero by default. No lock, any thread.
class SysInfo : public _PARAM_OSTWAIN_CLIENT_GESYSINFO {
 public:
  SysInfo() = default;
  explicit SysInfo(const _PARAM_OSTWAIN_CLIENT_GESYSINFO& record)
      : _PARAM_OSTWAIN_CLIENT_GESYSINFO(record) {}
  virtual ~SysInfo() = default;
  SysInfo(const SysInfo&) = default;
  SysInfo& operator=(const SysInfo&) = default;

  std::string GetManufacturer() const { return Text(kManufacturerOffset, kManufacturerSpan); }
  std::string GetProcessorText() const { return Text(kProcessorOffset, kProcessorSpan); }
  uint32_t GetProcessorSpeed() const { return U32(kSpeedOffset); }
  uint32_t GetProcessorCount() const { return U32(kCountOffset); }
  uint64_t GetTotalMemory() const { return U64(kTotalMemoryOffset); }
  uint64_t GetFreeMemory() const { return U64(kFreeMemoryOffset); }
};
