/*
 * Runs queued tasks one after another on a single thread. PushTaskToQueue adds a task and raises a
 * semaphore, and the loop in WorkerThread sleeps until that semaphore or the stop event wakes it.
 * A task that executes with 0 is completed and moved to the free pool. Start returns once the
 * loop's thread has reported itself running, and Stop waits for that thread to end. Tasks still
 * queued after a stop stay there for a later Start or for the destructor.
 */
#include "mirror_plugin/tasks/worker_thread.h"

#include "mirror_plugin/runtime/function_tracer.h"
#include "mirror_plugin/runtime/service_log.h"
#include "platform/os/clock.h"
#include "platform/os/waitable.h"

namespace duplane {

CWorkerThreadCustom::CWorkerThreadCustom() = default;

CWorkerThreadCustom::~CWorkerThreadCustom() {
  // The thread has to end before the pool and the queue are emptied, since it takes from one and
  // adds to the other.
  if (ThreadActive()) Stop();
  while (CTask* task = free_pool_.PopTask()) delete task;
  // A stopped worker runs nothing more: what is still queued is finished with an error instead
  // of being dropped with its command.
  while (CTask* task = queue_.PopTask()) {
    LogAlways("%s: Task(%p) was still queued, it is completed with a failure.",
              "CWorkerThreadCustom::~CWorkerThreadCustom", static_cast<void*>(task));
    task->AbandonTask();
    delete task;
  }
}

bool CWorkerThreadCustom::ThreadActive() const {
  // A thread that left its loop by itself, as after a failed wait, counts as inactive although
  // thread_started_ is still true, so Start can be called again.
  return thread_started_ && thread_.ExitCode().value_or(0) == os::kStillActive;
}

uint32_t CWorkerThreadCustom::Start() {
  static const char kName[] = "CWorkerThreadCustom::Start";
  FunctionTracer trace(kName);
  if (ThreadActive()) {
    LogAlways("%s: EXITing with failure(failed), thread already started 0x%p!", kName,
              static_cast<const void*>(&thread_));
    return os::kErrorAlreadyExists;
  }
  // Both events may still be set from an earlier run, and an old stop would end the new thread at
  // its first wait. They are reset before the thread starts, because a later reset could wipe out
  // its ready signal and leave the wait below hanging.
  ready_event_.Reset();
  stop_event_.Reset();
  const os::ErrorCode started =
      thread_.Start([this] { return WorkerThreadDispatch(this); }, {"scsi completion"});
  if (started != os::kErrorSuccess) {
    LogAlways("%s: Failed to start worker thread, error code (%d)!", kName,
              static_cast<int>(started));
    return started;
  }
  thread_started_ = true;
  thread_id_ = thread_.Id();
  const uint32_t waited = os::WaitForOne(ready_event_, os::kInfinite);
  if (waited != os::kWaitObject0) {
    const uint32_t error = os::ThreadError();
    LogAlways("%s: WaitForSingleObject(0x%p, INFINITE) failed, return 0x%x, error code %d(0x%X)",
              kName, static_cast<void*>(&ready_event_), waited, static_cast<int>(error), error);
    return error;
  }
  return 0;
}

// Waits without limit, and the loop looks at the stop event only between tasks, so a running task
// is finished first. It must not be called from a task on this worker, which would wait for
// itself.
uint32_t CWorkerThreadCustom::Stop() {
  static const char kName[] = "CWorkerThreadCustom::Stop";
  FunctionTracer trace(kName);
  uint32_t result = 0;
  if (ThreadActive()) {
    stop_event_.Set();
    const uint32_t waited = os::WaitForOne(thread_, os::kInfinite);
    if (waited != os::kWaitObject0) {
      result = os::ThreadError();
      LogAlways("%s: WaitForSingleObject(0x%p, INFINITE) failed, return 0x%x, error code "
                "%d(0x%X)",
                kName, static_cast<void*>(&thread_), waited, static_cast<int>(result), result);
    }
  } else {
    LogAlways("%s: Thread has already stopped.", kName);
    result = os::kErrorNotFound;
  }
  thread_started_ = false;
  return result;
}

void CWorkerThreadCustom::PushTaskToQueue(CTask* task) {
  // The task goes in before the release, so each semaphore count stands for a task already queued.
  // In the other order the worker could wake to an empty queue.
  queue_.PushTask(task);
  queue_semaphore_.Release(1);
}

uint32_t CWorkerThreadCustom::WorkerThreadDispatch(void* worker) {
  if (worker == nullptr) {
    LogAlways("%s: CWorkerThreadCustom::WorkerThreadDispatch(0x%p) failed, invalid parameter "
              "passed!",
              "CWorkerThreadCustom::WorkerThreadDispatch", worker);
    return os::kErrorInvalidParameter;
  }
  return static_cast<CWorkerThreadCustom*>(worker)->WorkerThread();
}

uint32_t CWorkerThreadCustom::WorkerThread() {
  static const char kName[] = "CWorkerThreadCustom::WorkerThread";
  FunctionTracer trace(kName);
  ready_event_.Set();
  for (;;) {
    // The stop event comes first, so that a stop wins over waiting work.
    const uint32_t waited =
        os::WaitForMany({&stop_event_, &queue_semaphore_}, os::WaitMode::kAny, os::kInfinite);
    if (waited == os::kWaitObject0) {
      LogDetail("%s: Thread was aborted by caller(stop event occurred).", kName);
      return 0;
    }
    // Index 1 is the semaphore; anything else at this point is a failed wait, which ends the
    // thread with the error as its exit code.
    if (waited != os::kWaitObject0 + 1) {
      const uint32_t error = os::ThreadError();
      LogAlways("%s: WaitForSingleObjectEx(2, 0x%p, FALSE, INFINITE) failed, returned %d, error "
                "code %d!",
                kName, static_cast<void*>(this), static_cast<int>(waited),
                static_cast<int>(error));
      return error;
    }
    CTask* task = queue_.PopTask();
    LV_ASSERT(task != nullptr);
    if (task != nullptr && task->ExecuteTask() == 0) {
      // Completion comes before the pool, which from then on holds the task until it is taken out
      // or deleted by the destructor. After a nonzero result the loop does neither and doesn't
      // touch the task again.
      task->CompleteTask();
      free_pool_.PushTask(task);
    }
    ready_event_.Set();
  }
}

}  // namespace duplane
