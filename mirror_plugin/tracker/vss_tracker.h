// CVSSTracker: whether a client's volume shadow copy service is still talking to a mirrored
// device. The device's handlers of the shadow-copy commands record a heartbeat as each arrives;
// before a synchronous snapshot the device asks whether the service is connected and leaves it
// out when it is not. The state lives in memory only.
//
// No lock: the fields are plain 32-bit values written by the command handlers' threads and read
// by the snapshot path; a check racing a heartbeat may report either state.
#pragma once

#include <cstdint>

namespace duplane {

class CVSSTracker {
 public:
  static constexpr uint32_t kDefaultLimitMilliseconds = 25000;

  explicit CVSSTracker(uint32_t limit_milliseconds = kDefaultLimitMilliseconds)
      : limit_(limit_milliseconds) {}
  CVSSTracker(const CVSSTracker&) = delete;
  CVSSTracker& operator=(const CVSSTracker&) = delete;

  // Records a heartbeat at the current tick: the service is connected.
  void Heartbeat();
  // 1 while the last heartbeat is at most the limit old (on the 32-bit tick, across its wrap),
  // else 0; the check that finds the service gone logs it once.
  uint32_t IsConnected();

 private:
  uint32_t connected_ = 0;
  uint32_t last_heartbeat_ = 0;
  uint32_t limit_;
};

}  // namespace duplane
