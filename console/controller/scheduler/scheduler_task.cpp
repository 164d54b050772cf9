/*
 * Keeps the due-time arithmetic of periodic tasks and their starting state.
 */
#include "console/controller/scheduler/scheduler_task.h"

#include "platform/os/clock.h"

SchedulerTimeObject::SchedulerTimeObject(int periodSeconds)
    : lastRun_(os::ToUnixSeconds(os::UtcNow())), period_(periodSeconds) {}

bool SchedulerTimeObject::IsDue(int64_t now) {
  if (period_ <= 0) return false;
  // With period 30 and last run 100, 129 is not due and 130 is; a late check at 134 makes 164 the
  // next.
  if (now - lastRun_ < period_) return false;
  lastRun_ = now;
  return true;
}

SchedulerTask::SchedulerTask(const SharedPtr<SchedulerTimeObject>& timeObject)
    : timeObject_(timeObject), state_(timeObject.Get() != nullptr ? kNew : kStopped) {}
