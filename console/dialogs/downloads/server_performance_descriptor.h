#pragma once

#include <cstdint>

// One performance sample as the performance page reads it: the sample time (Unix seconds, the
// time base of the query's begin and end), and either the data counters (operations per second,
// read and write bandwidth in bytes per second) or the system counters (processor and memory
// load in percent, memory in use in bytes). A record fills only its own kind's fields; the
// others keep what they held (zero in a new descriptor). A plain value.
class ServerPerformanceDescriptor {
 public:
  virtual ~ServerPerformanceDescriptor() = default;

  uint64_t GetTime() const { return time_; }
  int32_t GetCpuLoad() const { return cpuLoad_; }
  int32_t GetMemoryLoad() const { return memoryLoad_; }
  uint64_t GetMemoryUsed() const { return memoryUsed_; }
  uint32_t GetIops() const { return iops_; }
  uint64_t GetReadBandwidth() const { return readBandwidth_; }
  uint64_t GetWriteBandwidth() const { return writeBandwidth_; }

 private:
  friend class ServerPerformanceReceiver;

  uint64_t time_ = 0;
  int32_t cpuLoad_ = 0;
  int32_t memoryLoad_ = 0;
  uint64_t memoryUsed_ = 0;
  uint32_t iops_ = 0;
  uint64_t readBandwidth_ = 0;
  uint64_t writeBandwidth_ = 0;
};
