// CAsyncTaskCustom: the base of the device's asynchronous tasks. A task is an object with a thread
// of its own, a status (0 done, 997 running, 1627 failed), a Windows error code, a 64-bit id and a
// type bit. Its creator constructs it, calls the kind's Init and then Run, which returns once
// the thread has begun; the status is asked later by id. Status and error are read and written
// atomically, each on its own. Run, Stop and the destructor belong to the task's owner; the
// getters may be called from any thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "mirror_plugin/runtime/handle_holder.h"

namespace os {
class Event;
class Thread;
class Waitable;
}  // namespace os

namespace duplane {

// Task statuses.
inline constexpr uint32_t kTaskDone = 0;
inline constexpr uint32_t kTaskRunning = 997;
inline constexpr uint32_t kTaskFailed = 1627;

// Type bits of the kinds.
inline constexpr uint32_t kTaskCreateSnapshot = 0x1;
inline constexpr uint32_t kTaskGlobalCreateSnapshot = 0x2;
inline constexpr uint32_t kTaskDeleteSnapshot = 0x4;
inline constexpr uint32_t kTaskDeleteSnapshotsWithExceptions = 0x8;
inline constexpr uint32_t kTaskGlobalDeleteSnapshot = 0x10;
inline constexpr uint32_t kTaskKestrinMount = 0x20;
inline constexpr uint32_t kTaskGlobalKestrinMount = 0x40;
inline constexpr uint32_t kTaskSnapshotsMetaData = 0x80;
inline constexpr uint32_t kTaskPopulateTokenInit = 0x100;
inline constexpr uint32_t kTaskPopulateTokenExec = 0x200;
inline constexpr uint32_t kTaskReceiveRODTokenInfo = 0x400;
inline constexpr uint32_t kTaskResetState = 0x1000;
// The tasks that change the device's snapshots, of which one runs at a time.
inline constexpr uint32_t kTaskSnapshotOperations =
    kTaskCreateSnapshot | kTaskDeleteSnapshot | kTaskDeleteSnapshotsWithExceptions;

class CAsyncTaskCustom {
 public:
  CAsyncTaskCustom(uint64_t task_id, uint32_t type);
  // Stop, then the events are closed.
  virtual ~CAsyncTaskCustom();
  CAsyncTaskCustom(const CAsyncTaskCustom&) = delete;
  CAsyncTaskCustom& operator=(const CAsyncTaskCustom&) = delete;

  // The task's result block (none in the base): its length, address and type.
  virtual uint32_t GetResultLength() const { return 0; }
  virtual const void* GetResultData() const { return nullptr; }
  virtual uint32_t GetResultType() const { return 0; }

  // Starts the thread and returns once it has begun: 0 with status 997. 183 while the task's
  // thread still runs (the running task keeps its status); another failure sets status 1627
  // with error 1359 and returns the thread's error.
  uint32_t Run();
  // Ends the thread: sets the stop event and waits for it. 0; 1168 when no thread was running.
  uint32_t Stop();

  uint32_t GetStatus() const;
  uint32_t GetError() const;
  // Exchanges the error, then the status.
  void SetStatusError(uint32_t status, uint32_t error);
  uint64_t GetTaskId() const { return task_id_; }
  uint32_t GetTaskType() const { return type_; }
  // True when the type and `mask` share a bit.
  bool IsType(uint32_t mask) const { return (type_ & mask) != 0; }
  // Milliseconds since the thread ended; 0 while it runs or before it started.
  uint32_t RemainsFinished() const;
  // The task's thread, signalled once it has ended; null before the first Run.
  const os::Waitable* ended() const;
  // Seconds since 1970 when the thread began; 0 before.
  int64_t StartTime() const { return start_time_.load(); }

  // The thread's entry, given the task.
  static uint32_t ThreadDispatch(CAsyncTaskCustom* task);

 protected:
  // The work, on the task's thread; sets the status and error itself and returns 0 or 1627.
  virtual uint32_t ExecuteTask() = 0;
  // Set by Stop: long-running kinds watch it.
  os::Event* stop_event() const { return stop_event_.get(); }

 private:
  const uint32_t type_;
  const uint64_t task_id_;
  HandleHolder<os::Event> started_event_;
  HandleHolder<os::Event> stop_event_;
  std::unique_ptr<os::Thread> thread_;
  std::atomic<int64_t> start_time_{0};
  std::atomic<uint32_t> status_{kTaskDone};
  std::atomic<uint32_t> error_{0};
};

}  // namespace duplane
