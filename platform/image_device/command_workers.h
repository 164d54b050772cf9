// The module's worker threads for devices in asynchronous mode: a queue of commands in order of
// arrival, taken by a fixed set of threads.
//
// The queue is a mutex with a condition variable rather than a waitable of the OS layer,
// because those share one process-wide lock and this queue is on the path of every I/O.
// Start and Stop belong to the module's owner thread; Post may be called from any thread
// between them.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/os/error.h"

namespace os {
class Thread;
}

namespace image_device {

class CommandWorkers {
 public:
  using Job = void (*)(void* owner, void* item);

  CommandWorkers();
  ~CommandWorkers();  // stops
  CommandWorkers(const CommandWorkers&) = delete;
  CommandWorkers& operator=(const CommandWorkers&) = delete;

  // Starts `threads` workers; the system's error when one cannot be started (those started stop).
  os::ErrorCode Start(size_t threads);
  // Lets the workers finish what is queued, then ends them.
  void Stop();

  // Queues job(owner, item). False when the workers are not running.
  bool Post(Job job, void* owner, void* item);

 private:
  struct Entry {
    Job job;
    void* owner;
    void* item;
  };
  uint32_t Work();

  std::mutex lock_;
  std::condition_variable wake_;
  std::deque<Entry> queue_;  // guarded by lock_
  bool running_ = false;     // guarded by lock_
  std::vector<std::unique_ptr<os::Thread>> threads_;
};

}  // namespace image_device
