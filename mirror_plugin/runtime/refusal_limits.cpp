#include "mirror_plugin/runtime/refusal_limits.h"

#include <atomic>

namespace duplane {
namespace {

std::atomic<uint32_t> g_log_interval_ms{kDefaultRefusalLogIntervalMilliseconds};
std::atomic<uint32_t> g_requests_per_window{kDefaultUnprovenRequestsPerWindow};
std::atomic<uint32_t> g_request_window_ms{kDefaultUnprovenRequestWindowMilliseconds};

}  // namespace

RefusalLimits CurrentRefusalLimits() {
  return RefusalLimits{g_log_interval_ms.load(), g_requests_per_window.load(),
                       g_request_window_ms.load()};
}

void SetRefusalLimits(const RefusalLimits& limits) {
  g_log_interval_ms = limits.log_interval_ms;
  g_requests_per_window = limits.unproven_requests_per_window;
  g_request_window_ms = limits.unproven_request_window_ms;
}

}  // namespace duplane
