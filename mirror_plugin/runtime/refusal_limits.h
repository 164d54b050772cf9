// How often the log takes a line of one kind of refusal. The module's settings set it when it
// starts ("refusal_log_interval_ms" in duplane.conf; 0 writes every refusal), before any device
// runs; every thread reads it from then on.
#pragma once

#include <cstdint>

namespace duplane {

inline constexpr uint32_t kDefaultRefusalLogIntervalMilliseconds = 60000;

struct RefusalLimits {
  uint32_t log_interval_ms = kDefaultRefusalLogIntervalMilliseconds;
};

RefusalLimits CurrentRefusalLimits();
void SetRefusalLimits(const RefusalLimits& limits);

}  // namespace duplane
