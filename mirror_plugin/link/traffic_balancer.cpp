#include "mirror_plugin/link/traffic_balancer.h"

#include "mirror_plugin/runtime/service_log.h"
#include "platform/os/waitable.h"

namespace duplane {

HA_Traffic_Balancer::HA_Traffic_Balancer() = default;

void HA_Traffic_Balancer::set_shares(uint32_t client_share, uint32_t synchronization_share) {
  CountingCriticalSectionGuard hold(&lock_);
  client_ = TrafficClassRecord{kTrafficClient, client_share, 0, 1, {}};
  synchronization_ = TrafficClassRecord{kTrafficSynchronization, synchronization_share, 0, 1, {}};
  wait_timeout_ms_ = kTrafficWaitTimeoutMs;
  window_.assign(size_t{client_share} + synchronization_share, 0);
  pushed_.Reset();
}

bool HA_Traffic_Balancer::MayGo(const TrafficClassRecord& own, const TrafficClassRecord& other) {
  if (own.count < own.share) return true;
  // At a tie the class with the larger or equal share goes first.
  if (own.count == own.share && other.count == other.share && own.share >= other.share) {
    return true;
  }
  return other.share == 0 || other.idle != 0;
}

void HA_Traffic_Balancer::get_request_quantum(uint32_t traffic_class) {
  const bool synchronization = traffic_class == kTrafficSynchronization;
  TrafficClassRecord& own = synchronization ? synchronization_ : client_;
  TrafficClassRecord& other = synchronization ? client_ : synchronization_;
  lock_.Enter();
  own.idle = 0;
  while (!MayGo(own, other)) {
    const uint32_t timeout = wait_timeout_ms_;
    lock_.Leave();
    const uint32_t waited = os::WaitForOne(pushed_, timeout);
    lock_.Enter();
    if (waited == os::kWaitTimeout) {
      other.idle = 1;
    } else if (waited == os::kWaitFailed) {
      LogDetail("%s: WaitForSingleObject(0x%p, %u) failed, error code 0x%x!",
                "HA_Traffic_Balancer::get_request_quantum", static_cast<void*>(&pushed_), timeout,
                waited);
    }
  }
  push_request(own.type);
  lock_.Leave();
}

void HA_Traffic_Balancer::push_request(uint32_t type) {
  // Before the shares are set the window is empty and nobody is counted.
  if (window_.empty()) return;
  window_.push_back(type);
  if (type == kTrafficClient) ++client_.count;
  if (type == kTrafficSynchronization) ++synchronization_.count;
  const uint32_t oldest = window_.front();
  window_.pop_front();
  if (oldest == kTrafficClient) --client_.count;
  if (oldest == kTrafficSynchronization) --synchronization_.count;
  pushed_.Set();
}

TrafficClassRecord HA_Traffic_Balancer::get_traffic_info() {
  CountingCriticalSectionGuard hold(&lock_);
  return synchronization_;
}

TrafficClassRecord HA_Traffic_Balancer::client_info() {
  CountingCriticalSectionGuard hold(&lock_);
  return client_;
}

}  // namespace duplane
