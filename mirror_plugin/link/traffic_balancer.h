// HA_Traffic_Balancer: shares a mirrored device's I/O between its clients and its
// synchronisation while this node synchronizes a partner. Each class of traffic may hold its
// share of a sliding window of the most recent requests; a class that has used up its share
// waits until the other class moves the window on, or until the other class has been quiet for
// the wait time-out, after which the quiet class counts as idle and no longer holds the other
// back until it asks again.
//
// One per device. Any number of threads may ask for quanta at once; set_shares may be called at
// any time and restarts the window. Waits run on the process's current clock (os), so a test
// moves time by hand.
#pragma once

#include <cstdint>
#include <deque>

#include "mirror_plugin/runtime/locks.h"
#include "platform/os/sync.h"

namespace duplane {

// The traffic classes.
inline constexpr uint32_t kTrafficClient = 1;
inline constexpr uint32_t kTrafficSynchronization = 2;

// The shares the device sets when it is created.
inline constexpr uint32_t kDefaultClientTrafficShare = 10;
inline constexpr uint32_t kDefaultSynchronizationTrafficShare = 10;
// How long a class waits for the other to move the window before it declares it idle.
inline constexpr uint32_t kTrafficWaitTimeoutMs = 100;

// One class's record (16 bytes, as the device information reports it).
struct TrafficClassRecord {
  uint32_t type = 0;  // kTrafficSynchronization, kTrafficClient, 0 until the shares are set
  uint32_t share = 0;
  uint32_t count = 0;  // the window's entries that belong to the class
  uint8_t idle = 1;
  uint8_t reserved[3] = {};
};
static_assert(sizeof(TrafficClassRecord) == 16);

class HA_Traffic_Balancer {
 public:
  // Both records empty and idle, an empty window (every request passes), no wait time-out.
  HA_Traffic_Balancer();
  HA_Traffic_Balancer(const HA_Traffic_Balancer&) = delete;
  HA_Traffic_Balancer& operator=(const HA_Traffic_Balancer&) = delete;

  // Restarts the window with client + synchronisation share empty entries, both classes idle,
  // and a wait time-out of kTrafficWaitTimeoutMs.
  void set_shares(uint32_t client_share, uint32_t synchronization_share);
  // Returns when a request of `traffic_class` (kTrafficSynchronization; any other value is a
  // client request) may be sent, and enters it into the window.
  void get_request_quantum(uint32_t traffic_class);
  // A copy of the synchronisation class's record.
  TrafficClassRecord get_traffic_info();
  // A copy of the client class's record (for tests and the log).
  TrafficClassRecord client_info();

 private:
  // Under the lock: the request of `type` enters the window, the oldest entry leaves it, and
  // one waiter is woken.
  void push_request(uint32_t type);
  // Under the lock: whether a request of the class `own` may go now.
  static bool MayGo(const TrafficClassRecord& own, const TrafficClassRecord& other);

  TrafficClassRecord synchronization_;
  TrafficClassRecord client_;
  std::deque<uint32_t> window_;
  CountingCriticalSection lock_;
  os::Event pushed_{os::EventReset::kAuto, false};
  uint32_t wait_timeout_ms_ = 0;  // guarded by lock_
};

}  // namespace duplane
