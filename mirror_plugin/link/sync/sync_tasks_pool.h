// CSyncTasksPool: the tasks of one synchronisation run, all made when the pool is initialised
// and reused region after region. A counting semaphore holds the number of free tasks, so the
// thread that pops blocks while every task is in flight; a task that completes pushes itself
// back as its very last action, from whichever thread finished its I/O.
//
// One pool per run, on the running thread's stack; the thread drains it (WaitFullPool) before
// it clears it, so no task is in flight when the tasks go.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <new>
#include <optional>
#include <vector>

#include "mirror_plugin/runtime/locks.h"
#include "mirror_plugin/runtime/service_log.h"
#include "platform/os/clock.h"
#include "platform/os/error.h"
#include "platform/os/sync.h"
#include "platform/os/waitable.h"

namespace duplane {

// What the frame of a run (its start and end) does with a pool of any kind of task.
class CSyncTasksPoolBase {
 public:
  virtual ~CSyncTasksPoolBase() = default;
  virtual uint32_t Initialize(uint32_t count) = 0;
  virtual void WaitFullPool(bool alertable, uint32_t sleep_ms) = 0;
  virtual uint32_t Deinitialize() = 0;
};

template <class Task>
class CSyncTasksPool final : public CSyncTasksPoolBase {
 public:
  CSyncTasksPool() = default;
  ~CSyncTasksPool() override { ClearPool(); }
  CSyncTasksPool(const CSyncTasksPool&) = delete;
  CSyncTasksPool& operator=(const CSyncTasksPool&) = delete;

  // `count` free tasks: 0, or 8 when the semaphore or a task cannot be made (the pool then
  // holds none).
  uint32_t Initialize(uint32_t count) override {
    CountingCriticalSectionGuard hold(&lock_);
    ClearLocked();
    if (count == 0) return os::kErrorNotEnoughMemory;
    semaphore_.emplace(static_cast<int32_t>(count), static_cast<int32_t>(count));
    for (uint32_t i = 0; i < count; ++i) {
      std::unique_ptr<Task> task(new (std::nothrow) Task());
      if (task == nullptr) {
        ClearLocked();
        return os::kErrorNotEnoughMemory;
      }
      free_.push_back(task.get());
      owned_.push_back(std::move(task));
    }
    capacity_ = count;
    return os::kErrorSuccess;
  }
  // A free task, waiting while none is. `alertable` is kept for the callers' sake.
  Task* PopTask(bool /*alertable*/) {
    for (;;) {
      if (os::WaitForOne(*semaphore_, os::kInfinite) != os::kWaitObject0) {
        LogAlways("%s: WaitForSingleObject(0x%p, INFINITE) failed!", "CSyncTasksPool::PopTask",
                  static_cast<void*>(&*semaphore_));
        continue;
      }
      CountingCriticalSectionGuard hold(&lock_);
      if (free_.empty()) continue;
      Task* task = free_.front();
      free_.pop_front();
      return task;
    }
  }
  // Called by a task that has completed, as its last action.
  void PushTask(Task* task) {
    CountingCriticalSectionGuard hold(&lock_);
    free_.push_back(task);
    if (semaphore_) semaphore_->Release(1);
  }
  bool IsPoolFull() {
    CountingCriticalSectionGuard hold(&lock_);
    return free_.size() == capacity_;
  }
  // Returns once every task is back, looking every `sleep_ms`.
  void WaitFullPool(bool /*alertable*/, uint32_t sleep_ms) override {
    while (!IsPoolFull()) os::Sleep(sleep_ms);
  }
  void ClearPool() {
    CountingCriticalSectionGuard hold(&lock_);
    ClearLocked();
  }
  uint32_t Deinitialize() override {
    ClearPool();
    return os::kErrorSuccess;
  }

 private:
  void ClearLocked() {
    free_.clear();
    owned_.clear();
    capacity_ = 0;
    semaphore_.reset();
  }

  uint32_t capacity_ = 0;
  std::deque<Task*> free_;
  std::vector<std::unique_ptr<Task>> owned_;
  CountingCriticalSection lock_;
  std::optional<os::Semaphore> semaphore_;
};

}  // namespace duplane
