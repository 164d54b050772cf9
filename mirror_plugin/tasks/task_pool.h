// Queued work of a mirrored device: CTask, what a pool holds and a worker runs, and CTaskPool, a
// locked first-in first-out store of task pointers that serves both as a free pool of reusable
// task objects and as a work queue. A pool does not own its tasks. Any thread may use a pool.
#pragma once

#include <cstdint>
#include <deque>

#include "mirror_plugin/runtime/locks.h"

namespace duplane {

class CTask {
 public:
  CTask() = default;
  virtual ~CTask() = default;
  CTask(const CTask&) = delete;
  CTask& operator=(const CTask&) = delete;

  // Does the work: 0 when it is finished (the runner calls CompleteTask next and recycles the
  // task), 997 when it goes on asynchronously (whoever finishes it completes and recycles it).
  virtual uint32_t ExecuteTask() = 0;
  // Reports the result of the work.
  virtual void CompleteTask() = 0;
  // The task will never run (its worker is going away): finish it with an error so that what it
  // stands for is not lost. After this the task is only deleted.
  virtual void AbandonTask() = 0;
};

class CTaskPool {
 public:
  CTaskPool() = default;
  virtual ~CTaskPool() = default;
  CTaskPool(const CTaskPool&) = delete;
  CTaskPool& operator=(const CTaskPool&) = delete;

  void PushTask(CTask* task);
  // The task at the front, or null when the pool is empty.
  CTask* PopTask();
  bool IsEmpty();

 private:
  CountingCriticalSection lock_;
  std::deque<CTask*> tasks_;
};

}  // namespace duplane
