// Samples of the performance counters as the receiver gives them, made from their fields.
#pragma once

#include <cstdint>

#include "console/dialogs/downloads/server_performance_descriptor.h"

namespace performance_testing {

ServerPerformanceDescriptor CpuSample(int64_t time, int cpuLoad, int memoryLoad, int64_t memoryUsed);
ServerPerformanceDescriptor DataSample(int64_t time, uint32_t iops, uint64_t readBandwidth, uint64_t writeBandwidth);

}  // namespace performance_testing
