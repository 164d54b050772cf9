// How far the plug-in goes for sessions it refuses or does not trust yet: how often the log
// takes a line of one kind of refusal, and how many agreement requests a session under a
// partner's name that proved nothing may send in a window. The module's settings set them when
// it starts ("refusal_log_interval_ms", "unproven_requests_per_window",
// "unproven_request_window_ms" in duplane.conf; a log interval of 0 writes every refusal), before
// any device runs; every thread reads them from then on.
#pragma once

#include <cstdint>

namespace duplane {

inline constexpr uint32_t kDefaultRefusalLogIntervalMilliseconds = 60000;
// One agreement takes a key, an offer, a few proofs and a request to begin: room for two in a
// window, with a retry's.
inline constexpr uint32_t kDefaultUnprovenRequestsPerWindow = 16;
inline constexpr uint32_t kDefaultUnprovenRequestWindowMilliseconds = 10000;

struct RefusalLimits {
  uint32_t log_interval_ms = kDefaultRefusalLogIntervalMilliseconds;
  uint32_t unproven_requests_per_window = kDefaultUnprovenRequestsPerWindow;
  uint32_t unproven_request_window_ms = kDefaultUnprovenRequestWindowMilliseconds;
};

RefusalLimits CurrentRefusalLimits();
void SetRefusalLimits(const RefusalLimits& limits);

}  // namespace duplane
