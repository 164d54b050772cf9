#include "foundation/logging/execution_time_tracer.h"

#include "platform/os/clock.h"

ExecutionTimeTracer::ExecutionTimeTracer(std::string_view sectionName)
    : sectionName_(sectionName), startMilliseconds_(os::MonotonicMilliseconds()) {}

uint64_t ExecutionTimeTracer::ElapsedMilliseconds() const {
  return os::MonotonicMilliseconds() - startMilliseconds_;
}
