// One performance sample as the library's performance records show it: its time stamp (Unix
// seconds), the processor and memory load with the memory figure of a CPU/RAM sample, and the
// operations per second and bandwidths of an I/O sample; the fields a sample's kind does not
// carry stay 0. A plain value.
#pragma once

#include <cstdint>

#include "platform/com/types.h"

namespace lumivanex {

class ServerPerformanceDescriptor {
 public:
  virtual ~ServerPerformanceDescriptor() = default;

  int64_t GetTimeStamp() const { return timeStamp_; }
  int32_t GetCPU() const { return cpu_; }
  int32_t GetRAM() const { return ram_; }
  uint64_t GetMemory() const { return memory_; }
  int32_t GetIOPS() const { return iops_; }
  uint64_t GetReadBandwidth() const { return readBandwidth_; }
  uint64_t GetWriteBandwidth() const { return writeBandwidth_; }
  // The time stamp as an automation date in the machine's local time (milliseconds 0); 0 when
  // the stamp has no local calendar form or no date.
  DATE GetDateTime() const;

  void ClearIOPS() { iops_ = 0; }
  void ClearBandwidth() { readBandwidth_ = writeBandwidth_ = 0; }

  void SetTimeStamp(int64_t seconds) { timeStamp_ = seconds; }
  void SetSystem(int32_t cpu, int32_t ram, uint64_t memory) {
    cpu_ = cpu;
    ram_ = ram;
    memory_ = memory;
  }
  void SetData(int32_t iops, uint64_t readBandwidth, uint64_t writeBandwidth) {
    iops_ = iops;
    readBandwidth_ = readBandwidth;
    writeBandwidth_ = writeBandwidth;
  }

 private:
  int64_t timeStamp_ = 0;
  int32_t cpu_ = 0;
  int32_t ram_ = 0;
  uint64_t memory_ = 0;
  int32_t iops_ = 0;
  uint64_t readBandwidth_ = 0;
  uint64_t writeBandwidth_ = 0;
};

}  // namespace lumivanex
