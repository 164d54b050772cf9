#include "mirror_plugin/runtime/async_task.h"

#include <cinttypes>

#include "mirror_plugin/runtime/service_log.h"
#include "platform/os/clock.h"
#include "platform/os/sync.h"
#include "platform/os/thread.h"
#include "platform/os/time.h"
#include "platform/os/waitable.h"

namespace duplane {
namespace {

std::unique_ptr<os::Event> NewManualEvent() {
  return std::make_unique<os::Event>(os::EventReset::kManual, false);
}

}  // namespace

CAsyncTaskCustom::CAsyncTaskCustom(uint64_t task_id, uint32_t type)
    : type_(type), task_id_(task_id) {
  started_event_.Store(NewManualEvent());
  stop_event_.Store(NewManualEvent());
  if (!started_event_.valid()) {
    LogAlways("%s: Unable to initialize the event object.", "CAsyncTaskCustom::CAsyncTaskCustom");
  }
  LogDetail("%s: p_llTaskId = 0x%" PRIx64, "CAsyncTaskCustom::CAsyncTaskCustom", task_id);
}

CAsyncTaskCustom::~CAsyncTaskCustom() {
  Stop();
  stop_event_.Close();
  started_event_.Close();
}

uint32_t CAsyncTaskCustom::Run() {
  if (thread_ && thread_->IsRunning()) {
    // A second start must not disturb the task that runs: its status stays what it is.
    LogAlways("%s: EXITing with failure(failed), thread already started 0x%p!",
              "CAsyncTaskCustom::Run", static_cast<void*>(thread_.get()));
    return os::kErrorAlreadyExists;
  }
  SetStatusError(kTaskRunning, 0);
  uint32_t result = os::kErrorSuccess;
  if (started_event_.valid()) started_event_.get()->Reset();
  if (!thread_) thread_ = std::make_unique<os::Thread>();
  const os::ErrorCode started = thread_->Start([this] { return ThreadDispatch(this); });
  if (started != os::kErrorSuccess) {
    LogAlways("%s: Failed to start thread, error code (%d)!", "CAsyncTaskCustom::Run",
              static_cast<int>(started));
    result = started;
  } else if (started_event_.valid()) {
    const uint32_t wait = os::WaitForOne(*started_event_.get(), os::kInfinite);
    if (wait != os::kWaitObject0) {
      LogAlways("%s: WaitForSingleObject(0x%p, INFINITE) failed, returned error code %d(0x%X)",
                "CAsyncTaskCustom::Run", static_cast<void*>(started_event_.get()),
                static_cast<int>(wait), wait);
      result = wait;
    }
  }
  if (result != os::kErrorSuccess) SetStatusError(kTaskFailed, os::kErrorInternalError);
  return result;
}

const os::Waitable* CAsyncTaskCustom::ended() const { return thread_.get(); }

uint32_t CAsyncTaskCustom::ThreadDispatch(CAsyncTaskCustom* task) {
  if (task == nullptr) {
    LogAlways("%s: failed, task pointer is invalid!", "CAsyncTaskCustom::ThreadDispatch");
    return os::kErrorInvalidParameter;
  }
  task->start_time_.store(os::ToUnixSeconds(os::UtcNow()));
  if (task->started_event_.valid()) task->started_event_.get()->Set();
  const uint32_t result = task->ExecuteTask();
  if (result == 0) task->SetStatusError(kTaskDone, 0);
  return result;
}

uint32_t CAsyncTaskCustom::Stop() {
  uint32_t result = os::kErrorSuccess;
  if (thread_ && thread_->IsRunning()) {
    if (stop_event_.valid()) stop_event_.get()->Set();
    const uint32_t wait = thread_->Join(os::kInfinite);
    if (wait != os::kWaitObject0) {
      result = os::ThreadError();
      LogAlways("%s: WaitForSingleObject(0x%p, INFINITE) failed, return 0x%x, error code %d(0x%X)",
                "CAsyncTaskCustom::Stop", static_cast<void*>(thread_.get()), wait,
                static_cast<int>(result), result);
    }
  } else {
    LogDetail("%s: Thread has already stopped.", "CAsyncTaskCustom::Stop");
    result = os::kErrorNotFound;
  }
  // The ended thread's object is kept, so RemainsFinished still knows when it ended.
  return result;
}

uint32_t CAsyncTaskCustom::GetStatus() const {
  const uint32_t status = status_.load();
  LogDetail("%s: status = 0x%x", "CAsyncTaskCustom::GetStatus", status);
  return status;
}

uint32_t CAsyncTaskCustom::GetError() const {
  const uint32_t error = error_.load();
  LogDetail("%s: error = 0x%x", "CAsyncTaskCustom::GetError", error);
  return error;
}

void CAsyncTaskCustom::SetStatusError(uint32_t status, uint32_t error) {
  error_.exchange(error);
  status_.exchange(status);
}

uint32_t CAsyncTaskCustom::RemainsFinished() const {
  if (!thread_) return 0;
  const auto ended = thread_->ExitTime();
  if (!ended) return 0;
  const int64_t elapsed = os::ToUnixMilliseconds(os::UtcNow()) - os::ToUnixMilliseconds(*ended);
  const uint32_t milliseconds = elapsed < 0 ? 0 : static_cast<uint32_t>(elapsed);
  LogDetail("%s: Execution thread has stopped %u milliseconds ago.",
            "CAsyncTaskCustom::RemainsFinished", milliseconds);
  return milliseconds;
}

}  // namespace duplane
