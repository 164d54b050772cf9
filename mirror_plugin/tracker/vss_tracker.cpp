/*
 * Keeps a connected flag that a heartbeat raises and a check lowers, so a silent client is noticed
 * when somebody next asks, not when the limit passes.
 */
#include "mirror_plugin/tracker/vss_tracker.h"

#include "mirror_plugin/runtime/function_tracer.h"
#include "mirror_plugin/runtime/service_log.h"
#include "platform/os/clock.h"

namespace duplane {

void CVSSTracker::Heartbeat() {
  FunctionTracer trace("CVSSTracker::Heartbeat");
  last_heartbeat_ = os::TickCount();
  connected_ = 1;
}

uint32_t CVSSTracker::IsConnected() {
  FunctionTracer trace("CVSSTracker::IsConnected");
  if (connected_ == 0) return 0;
  if (last_heartbeat_ != 0 && os::TickElapsed(last_heartbeat_, os::TickCount()) <= limit_) {
    return 1;
  }
  LogInfo("%s: Vss service not pooling messages for a long period ... suppose that Vss service "
          "is unavailable.",
          "CVSSTracker::IsConnected");
  // With the flag down, later checks return at the first test until a heartbeat raises it.
  connected_ = 0;
  return 0;
}

}  // namespace duplane
