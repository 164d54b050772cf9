// The routines an object has handed to the storage service to run on a thread of the service
// with the object as their context (the device's client disconnection): counted from the
// hand-over until they return, so that the object goes only once none of them can still reach
// it. Thread-safe.
#pragma once

#include <cstdint>
#include <mutex>

#include "platform/os/sync.h"
#include "platform/os/waitable.h"

namespace duplane {

class HandedRoutines {
 public:
  HandedRoutines() = default;
  HandedRoutines(const HandedRoutines&) = delete;
  HandedRoutines& operator=(const HandedRoutines&) = delete;

  // A routine is about to be handed over.
  void Handing() {
    std::lock_guard hold(lock_);
    if (running_++ == 0) none_.Reset();
  }
  // The routine handed over has returned, or the service did not take it.
  void Done() {
    std::lock_guard hold(lock_);
    if (--running_ == 0) none_.Set();
  }
  // Returns once every routine handed over so far has returned (a wait of the os layer, on
  // its current clock).
  void WaitUntilNone() { os::WaitForOne(none_, os::kInfinite); }

 private:
  std::mutex lock_;
  uint32_t running_ = 0;  // guarded by lock_
  os::Event none_{os::EventReset::kManual, true};  // set while running_ is 0
};

}  // namespace duplane
