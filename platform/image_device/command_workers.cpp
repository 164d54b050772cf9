/*
 * Runs queued jobs on a fixed set of threads. Post appends under the lock and wakes one thread,
 * and Work takes entries from the front. Stop clears the running flag, wakes the threads and joins
 * them after they have drained the queue.
 */
#include "platform/image_device/command_workers.h"

#include <string>

#include "platform/os/thread.h"

namespace image_device {

CommandWorkers::CommandWorkers() = default;

CommandWorkers::~CommandWorkers() { Stop(); }

os::ErrorCode CommandWorkers::Start(size_t threads) {
  {
    std::lock_guard<std::mutex> hold(lock_);
    if (running_) return os::kErrorAlreadyExists;
    // Set before the first thread exists; a worker that found it false with an empty queue would
    // exit at once.
    running_ = true;
  }
  for (size_t i = 0; i < threads; ++i) {
    auto thread = std::make_unique<os::Thread>();
    const os::ErrorCode error =
        thread->Start([this] { return Work(); }, {"image io " + std::to_string(i), 0});
    if (error != os::kErrorSuccess) {
      Stop();
      return error;
    }
    threads_.push_back(std::move(thread));
  }
  return os::kErrorSuccess;
}

void CommandWorkers::Stop() {
  {
    std::lock_guard<std::mutex> hold(lock_);
    running_ = false;
  }
  wake_.notify_all();
  for (auto& thread : threads_) thread->Join(os::kInfinite);
  threads_.clear();
}

bool CommandWorkers::Post(Job job, void* owner, void* item) {
  {
    std::lock_guard<std::mutex> hold(lock_);
    if (!running_) return false;
    queue_.push_back({job, owner, item});
  }
  wake_.notify_one();
  return true;
}

uint32_t CommandWorkers::Work() {
  std::unique_lock<std::mutex> hold(lock_);
  for (;;) {
    wake_.wait(hold, [this] { return !queue_.empty() || !running_; });
    if (queue_.empty()) return 0;  // stopping, and nothing left to run
    const Entry entry = queue_.front();
    queue_.pop_front();
    // The job runs unlocked, so other workers can proceed and the job itself may call Post.
    hold.unlock();
    entry.job(entry.owner, entry.item);
    hold.lock();
  }
}

}  // namespace image_device
