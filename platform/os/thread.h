#pragma once

// Threads with a name, a stack size and an exit code, and the ids of the running thread and
// process. A Thread is waitable (platform/os/waitable.h): it is signalled once its thread has
// ended, so callers wait on threads together with events.

#include <pthread.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/os/error.h"
#include "platform/os/time.h"
#include "platform/os/waitable.h"

namespace os {

// The exit code of a thread that still runs. A body that returns this value itself looks as if
// it still ran to ExitCode(); IsRunning() and waits are not misled.
inline constexpr uint32_t kStillActive = 259;

// The kernel keeps at most this many bytes of a thread's name; longer names are cut there (on a
// character boundary) for debuggers, while Thread::Name keeps the whole name.
inline constexpr std::size_t kMaxKernelThreadName = 15;

struct ThreadOptions {
  std::string name;            // shown by debuggers and in /proc; may be empty
  std::size_t stack_size = 0;  // bytes; 0 takes the system's default, small sizes are raised
                               // to the system's minimum
};

// One thread of execution at a time. Start and the destructor belong to the owner of the object
// and must not run concurrently with any other call; every other member may be called from any
// thread. Destroying a Thread whose thread still runs lets that thread run on to its end, unseen
// (threads are never killed: stop them cooperatively, for instance with an Event).
class Thread final : public Waitable {
 public:
  // The thread's work; its result is the thread's exit code. It must not throw.
  using Body = std::function<uint32_t()>;

  Thread() = default;
  ~Thread();

  // Starts `body` on a new thread and returns once the thread runs, with its id known.
  // A Thread whose previous thread has ended can be started again. Returns kErrorSuccess;
  // kErrorAlreadyExists while the previous thread still runs; the system's reason (for instance
  // kErrorNotEnoughMemory) when no thread can be created. A failure is also stored as the
  // calling thread's error (ThreadError()).
  ErrorCode Start(Body body, const ThreadOptions& options = {});

  // True from Start until the body has returned.
  bool IsRunning() const;

  // kStillActive while the thread runs, then the body's result; nullopt before the first Start.
  std::optional<uint32_t> ExitCode() const;

  // When the body returned, in UTC time of the current clock; nullopt while the thread runs or
  // before the first Start.
  std::optional<UtcTime> ExitTime() const;

  // The system's id of the thread (as CurrentThreadId() gives it inside); 0 before Start.
  uint32_t Id() const;

  // The whole name given to the last Start.
  std::string Name() const;

  // Waits up to `timeout_ms` of the current clock for the thread to end: kWaitObject0 when it
  // has ended (at once when it was never started), else kWaitTimeout.
  uint32_t Join(uint32_t timeout_ms);

 private:
  struct Run;
  static void* Entry(void* run);
  bool IsSignalled() const override;
  // Owner only: releases the system's resources of an ended thread.
  void ReclaimEnded();

  struct Status {
    bool started = false;
    bool ended = false;
    uint32_t exit_code = kStillActive;
    UtcTime exit_time{};
    uint32_t id = 0;
    std::string name;
  };
  Status status_;  // guarded by the state lock

  // Owner only.
  std::shared_ptr<Run> run_;
  pthread_t handle_{};
  bool joinable_ = false;
};

// The system's id of the calling thread, unique among the running threads of the machine.
uint32_t CurrentThreadId();

// The id of the calling process.
uint32_t CurrentProcessId();

}  // namespace os
