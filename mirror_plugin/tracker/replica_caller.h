// ReplicaCaller: a thread of the replicator's tracker that carries its calls to the replica, one
// at a time, so that the tracker thread can go on with the journal's own work while a call
// waits on the network. A call to a replica that has just gone waits out the whole send time-out
// (the initiator holds it for a login again); on the tracker thread it would hold every snapshot
// and page flush of the device behind it, and with them the snapshot sections and the client
// writes that a snapshot holds on every synchronous node.
//
// Owned by the tracker; Start and Stop by its owner, Run by one thread at a time (the tracker
// thread). Without a running thread (it could not be made, or it is stopped) Run makes the call
// itself.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

#include "platform/os/sync.h"
#include "platform/os/thread.h"

namespace duplane {

class ReplicaCaller {
 public:
  ReplicaCaller() = default;
  ~ReplicaCaller();  // stops the thread
  ReplicaCaller(const ReplicaCaller&) = delete;
  ReplicaCaller& operator=(const ReplicaCaller&) = delete;

  // Starts the thread: 0, or the reason it could not be made (calls are then made in place).
  uint32_t Start();
  // Ends the thread once the call it carries, if any, has returned.
  void Stop();

  // Makes `call` on the caller's thread and returns its result. Until it returns, each time
  // `wake` is set, `serve` runs on the thread that called Run.
  uint32_t Run(const std::function<uint32_t()>& call, os::Event& wake,
               const std::function<void()>& serve);

 private:
  uint32_t ThreadMain();

  std::unique_ptr<os::Thread> thread_;
  os::Event start_{os::EventReset::kAuto, false};
  os::Event done_{os::EventReset::kAuto, false};
  const std::function<uint32_t()>* call_ = nullptr;  // set while a call is handed over
  uint32_t result_ = 0;
  std::atomic<bool> stopping_{false};
};

}  // namespace duplane
