/*
 * Queues notifications and wakes one event thread to handle them. Add stores an entry under lock_
 * and releases queued_ once; Loop wakes for a release and calls the handler given to Run, which
 * can fetch the entry with Take. Stop and the destructor end the loop through stop_, and entries
 * still queued after a Stop stay for a later Run.
 */
#include "mirror_plugin/link/notification_thread.h"

#include <string>

#include "mirror_plugin/runtime/service_log.h"
#include "platform/os/error.h"
#include "platform/os/waitable.h"

namespace duplane {

// The thread uses this object's members, so it must end before they are destroyed.
NotificationThread::~NotificationThread() {
  if (thread_.IsRunning()) {
    stop_.Set();
    thread_.Join(os::kInfinite);
  }
}

void NotificationThread::Add(const HANotification& notification) {
  std::lock_guard<std::mutex> hold(lock_);
  queue_.push_back(notification);
  queued_.Release();
}

// False is a normal answer: RemovePartner drops entries but not their releases of queued_, so the
// thread can wake to an empty queue.
bool NotificationThread::Take(HANotification* notification) {
  std::lock_guard<std::mutex> hold(lock_);
  if (queue_.empty()) return false;
  *notification = queue_.front();
  queue_.pop_front();
  return true;
}

void NotificationThread::RemovePartner(int32_t partner_id) {
  std::lock_guard<std::mutex> hold(lock_);
  if (partner_id == -1) {
    queue_.clear();
    return;
  }
  std::erase_if(queue_, [partner_id](const HANotification& queued) {
    return queued.ulPartnerNodeId == static_cast<uint32_t>(partner_id);
  });
}

// The running thread keeps `owner` as a bare pointer, so its text must outlive the thread.
uint32_t NotificationThread::Run(const char* owner, const char* thread_name,
                                 std::function<void()> handle_one) {
  const std::string name = std::string(owner).append("::RunWaitEventThread");
  if (thread_.IsRunning()) {
    LogAlways("%s: EXITing with failure(failed), WaitEventThreadDispatch already created, "
              "m_dwWaitEventThreadId = %d, m_hWaitEventThread = 0x%p!",
              name.c_str(), static_cast<int>(thread_.Id()), static_cast<void*>(&thread_));
    return os::kErrorGenFailure;
  }
  // Clears a stop left over from an earlier run, which would end the new thread at once.
  stop_.Reset();
  os::ThreadOptions options;
  options.name = thread_name;
  // Start returns once the thread runs.
  const os::ErrorCode started = thread_.Start(
      [this, owner, handle = std::move(handle_one)] { return Loop(owner, handle); }, options);
  if (started != os::kErrorSuccess) {
    LogAlways("%s: EXITing with failure, CreateThread(WaitEventThreadDispatch) failed with error "
              "%d!",
              name.c_str(), static_cast<int>(started));
  }
  return started;
}

// Waits without limit for a handler in progress, so it must not be called from the handler itself.
uint32_t NotificationThread::Stop(const char* owner) {
  if (!thread_.IsRunning()) return os::kErrorSuccess;
  stop_.Set();
  if (thread_.Join(os::kInfinite) != os::kWaitObject0) {
    LogAlways("%s: EXITing with failure, WaitForSingleObject(m_hWaitEventThread(0x%p), INFINITE) "
              "failed!",
              std::string(owner).append("::StopWaitEventThread").c_str(),
              static_cast<void*>(&thread_));
    return os::kErrorGenFailure;
  }
  return os::kErrorSuccess;
}

// Returns true after the full pause, false as soon as a stop comes.
bool NotificationThread::PauseUnlessStopped(uint32_t milliseconds) {
  if (os::WaitForOne(stop_, milliseconds) != os::kWaitObject0) return true;
  stop_.Set();  // the loop sees the stop too
  return false;
}

uint32_t NotificationThread::Loop(const char* owner, const std::function<void()>& handle_one) {
  const std::string name = std::string(owner).append("::WaitEventThread");
  for (;;) {
    const uint32_t woken = os::WaitForMany({&stop_, &queued_}, os::WaitMode::kAny, os::kInfinite);
    if (woken == os::kWaitObject0) {
      LogDetail("%s: Thread was aborted by caller(stop event occurred).", name.c_str());
      return os::kErrorSuccess;
    }
    // Index 0 is stop_ and 1 is queued_; anything else is a failed wait, which ends the thread
    // with its error.
    if (woken != os::kWaitObject0 + 1) {
      const uint32_t error = os::ThreadError();
      LogAlways("%s: WaitForSingleObjectEx(2, 0x%p, FALSE, INFINITE) failed, returned %d, error "
                "code %d!",
                name.c_str(), static_cast<void*>(this), static_cast<int>(woken),
                static_cast<int>(error));
      return error;
    }
    handle_one();
  }
}

}  // namespace duplane
