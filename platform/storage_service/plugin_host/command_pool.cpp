#include "platform/storage_service/plugin_host/command_pool.h"

#include <algorithm>

namespace storage_service {

CommandPool::CommandPool(size_t threads) {
  threads_.reserve(std::max<size_t>(threads, 1));
  for (size_t i = 0; i < std::max<size_t>(threads, 1); ++i) threads_.emplace_back([this] { Serve(); });
}

CommandPool::~CommandPool() { Stop(); }

size_t CommandPool::DefaultThreads() {
  return std::clamp<size_t>(2 * size_t(std::thread::hardware_concurrency()), 8, 64);
}

bool CommandPool::Offer(Routine routine, void* context) {
  {
    std::lock_guard<std::mutex> hold(lock_);
    if (stopping_ || idle_ <= work_.size()) return false;
    work_.push_back({routine, context});
  }
  queued_.notify_one();
  return true;
}

void CommandPool::Post(Routine routine, void* context) {
  {
    std::lock_guard<std::mutex> hold(lock_);
    if (!stopping_) {
      work_.push_back({routine, context});
      queued_.notify_one();
      return;
    }
  }
  routine(context);
}

void CommandPool::Serve() {
  std::unique_lock<std::mutex> hold(lock_);
  for (;;) {
    ++idle_;
    queued_.wait(hold, [this] { return !work_.empty() || stopping_; });
    --idle_;
    if (work_.empty()) return;  // stopping, and nothing is left
    const Work work = work_.front();
    work_.pop_front();
    hold.unlock();
    work.routine(work.context);
    hold.lock();
  }
}

void CommandPool::Stop() {
  {
    std::lock_guard<std::mutex> hold(lock_);
    if (stopping_) return;
    stopping_ = true;
  }
  queued_.notify_all();
  for (std::thread& thread : threads_) thread.join();
  threads_.clear();
}

}  // namespace storage_service
