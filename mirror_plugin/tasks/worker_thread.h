// CWorkerThreadCustom: one thread that runs queued tasks one after another, in the order they
// were queued, with a free pool of finished task objects kept for reuse. A mirrored device runs
// the completions of its asynchronous storage and partner writes on one of these, so that they
// finish one at a time. Tasks may be queued from any thread; Start, Stop and the destructor
// belong to the owner.
#pragma once

#include <cstdint>

#include "mirror_plugin/tasks/task_pool.h"
#include "platform/os/sync.h"
#include "platform/os/thread.h"

namespace duplane {

class CWorkerThreadCustom {
 public:
  CWorkerThreadCustom();
  // Stops the thread, deletes the free pool's tasks, and abandons (then deletes) every task still
  // queued, so that none of them is lost.
  virtual ~CWorkerThreadCustom();
  CWorkerThreadCustom(const CWorkerThreadCustom&) = delete;
  CWorkerThreadCustom& operator=(const CWorkerThreadCustom&) = delete;

  // 0 once the thread waits for work; 183 while it runs already; the system's error when it
  // cannot be started.
  uint32_t Start();
  // 0 once the thread has ended (queued tasks stay queued); 1168 when none runs.
  uint32_t Stop();

  void PushTaskToQueue(CTask* task);
  CTask* PopTaskFromQueue() { return queue_.PopTask(); }
  void PushTaskToFreePool(CTask* task) { free_pool_.PushTask(task); }
  CTask* PopTaskFromFreePool() { return free_pool_.PopTask(); }

  // The thread's entry routine with the worker as its parameter: 87 for none.
  static uint32_t WorkerThreadDispatch(void* worker);
  uint32_t thread_id() const { return thread_id_; }

 private:
  uint32_t WorkerThread();
  bool ThreadActive() const;

  os::Event stop_event_{os::EventReset::kManual, false};
  os::Event ready_event_{os::EventReset::kManual, false};
  os::Thread thread_;
  bool thread_started_ = false;  // the handle: set by Start, cleared by Stop
  uint32_t thread_id_ = 0;
  CTaskPool free_pool_;
  CTaskPool queue_;
  os::Semaphore queue_semaphore_{0, 0x7FFFFFFF};
};

}  // namespace duplane
