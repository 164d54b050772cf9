/*
 * Keeps the log interval in one atomic, so that threads can read it without a lock while another
 * sets it.
 */
#include "mirror_plugin/runtime/refusal_limits.h"

#include <atomic>

namespace duplane {
namespace {

std::atomic<uint32_t> g_log_interval_ms{kDefaultRefusalLogIntervalMilliseconds};

}  // namespace

RefusalLimits CurrentRefusalLimits() {
  return RefusalLimits{g_log_interval_ms.load()};
}

void SetRefusalLimits(const RefusalLimits& limits) {
  g_log_interval_ms = limits.log_interval_ms;
}

}  // namespace duplane
