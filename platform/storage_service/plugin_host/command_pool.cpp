#include "platform/storage_service/plugin_host/command_pool.h"

#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <system_error>

namespace storage_service {

CommandPool::CommandPool(size_t threads) {
  const size_t count = std::max<size_t>(threads, 1);
  workers_.reserve(count);
  threads_.reserve(count);
  for (size_t i = 0; i < count; ++i) workers_.push_back(std::make_unique<Worker>());
  // No work reaches a thread before the constructor returns, so the idle list needs no lock yet.
  for (const auto& worker : workers_) {
    try {
      threads_.emplace_back([this, &worker = *worker] { Serve(worker); });
    } catch (const std::system_error&) {
      // The machine has no thread left: the pool works with those that started. Let out, the
      // exception destroyed the started threads unjoined, which ends the whole service.
      break;
    }
    idle_.push_back(worker.get());
  }
  workers_.resize(threads_.size());
}

CommandPool::~CommandPool() { Stop(); }

size_t CommandPool::DefaultThreads() {
  return std::clamp<size_t>(2 * size_t(std::thread::hardware_concurrency()), 8, 64);
}

void CommandPool::Worker::Wake() {
  if (state.exchange(kWoken, std::memory_order_release) == kSleeping) {
    syscall(SYS_futex, &state, FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr, 0);
  }
}

CommandPool::Work CommandPool::Worker::Await() {
  for (;;) {
    uint32_t seen = state.load(std::memory_order_acquire);
    if (seen == kWoken) {
      state.store(kNothing, std::memory_order_relaxed);
      return work;  // written before the wake, under the pool's lock
    }
    if (seen == kNothing &&
        !state.compare_exchange_strong(seen, kSleeping, std::memory_order_acquire)) {
      continue;  // woken meanwhile
    }
    // Returns at once when the word is no longer kSleeping (woken before the sleep).
    syscall(SYS_futex, &state, FUTEX_WAIT_PRIVATE, kSleeping, nullptr, nullptr, 0);
  }
}

CommandPool::Worker* CommandPool::HandToIdle(const Work& work) {
  if (idle_.empty()) return nullptr;
  Worker* worker = idle_.back();
  idle_.pop_back();
  worker->work = work;
  return worker;
}

bool CommandPool::Offer(Routine routine, void* context) {
  Worker* worker;
  {
    std::lock_guard<std::mutex> hold(lock_);
    if (stopping_) return false;
    worker = HandToIdle({routine, context});
  }
  if (worker == nullptr) return false;
  worker->Wake();
  return true;
}

void CommandPool::Post(Routine routine, void* context) {
  Worker* worker = nullptr;
  {
    std::lock_guard<std::mutex> hold(lock_);
    if (!stopping_) {
      worker = HandToIdle({routine, context});
      if (worker == nullptr && !workers_.empty()) {
        work_.push_back({routine, context});  // the first thread to finish takes it
        return;
      }
    }
  }
  if (worker != nullptr) {
    worker->Wake();
    return;
  }
  routine(context);  // the pool has stopped, or no thread of it could start
}

void CommandPool::Serve(Worker& worker) {
  for (;;) {
    Work work = worker.Await();
    if (work.routine == nullptr) return;
    for (;;) {
      work.routine(work.context);
      std::lock_guard<std::mutex> hold(lock_);
      if (!work_.empty()) {
        work = work_.front();
        work_.pop_front();
        continue;
      }
      if (stopping_) return;  // what was queued has run
      idle_.push_back(&worker);
      break;
    }
  }
}

void CommandPool::Stop() {
  std::vector<Worker*> idle;
  {
    std::lock_guard<std::mutex> hold(lock_);
    if (stopping_) return;
    stopping_ = true;
    idle.swap(idle_);
    // Posted work waits only while every thread is busy; the busy ones run it before they end.
  }
  for (Worker* worker : idle) {
    worker->work = Work{};
    worker->Wake();
  }
  for (std::thread& thread : threads_) thread.join();
  threads_.clear();
}

}  // namespace storage_service
