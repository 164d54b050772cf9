// NotificationThread: a first-in first-out queue of HANotification records and the one thread
// that handles them, one per wake, in queue order. Producers only queue (any thread, never
// blocked by the handler); the handler runs on the thread, outside the queue's lock. The
// channel managers and the partner nodes each keep one.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>

#include "mirror_plugin/link/ha_notification.h"
#include "platform/os/sync.h"
#include "platform/os/thread.h"

namespace duplane {

class NotificationThread {
 public:
  NotificationThread() = default;
  ~NotificationThread();  // Stop; queued notifications are dropped
  NotificationThread(const NotificationThread&) = delete;
  NotificationThread& operator=(const NotificationThread&) = delete;

  // Appends a copy and wakes the thread once.
  void Add(const HANotification& notification);
  // The oldest notification: false (the output untouched) when none is queued.
  bool Take(HANotification* notification);
  // Drops the queued notifications of partner `partner_id`, or all with -1. Their wakes stay:
  // each finds the queue empty or takes a later notification.
  void RemovePartner(int32_t partner_id);

  // Starts the thread, which calls `handle_one` once per queued notification: 0; 31 while it
  // runs; the system's error. `owner` is the class-qualified name of the log lines.
  uint32_t Run(const char* owner, const char* thread_name, std::function<void()> handle_one);
  // Stops the thread and waits for it: 0; 31 when it could not be waited for. Notifications
  // still queued stay for a later Run.
  uint32_t Stop(const char* owner);
  bool IsRunning() const { return thread_.IsRunning(); }
  // On the thread: waits `milliseconds` unless a stop comes first (then false).
  bool PauseUnlessStopped(uint32_t milliseconds);

 private:
  uint32_t Loop(const char* owner, const std::function<void()>& handle_one);

  os::Event stop_{os::EventReset::kAuto, false};
  os::Semaphore queued_{0, 0x7FFFFFFF};
  os::Thread thread_;
  std::mutex lock_;
  std::deque<HANotification> queue_;
};

}  // namespace duplane
