#pragma once

#include "console/backup/model/data_trigger.h"
#include "foundation/memory/shared_ptr.h"
#include "foundation/sync/critical_section.h"

// A base for model objects that tell one listener of their updates through a DataTrigger. The
// trigger has a lock of its own, taken for every change and for the firing, so any thread may
// set, clear or fire it; a trigger's call may set or clear the trigger again (the lock is
// recursive) but must not wait for another thread that does.
class NotifyUpdating {
 public:
  NotifyUpdating() = default;
  NotifyUpdating(const NotifyUpdating&) = delete;
  NotifyUpdating& operator=(const NotifyUpdating&) = delete;
  virtual ~NotifyUpdating() = default;

  // Fires the trigger when one is set.
  virtual void NotifyUpdate();
  // Replaces the trigger (an empty pointer clears it).
  virtual void SetTrigger(const SharedPtr<DataTrigger>& trigger);
  virtual void ClearTrigger();

 private:
  mutable CriticalSection triggerLock_;
  SharedPtr<DataTrigger> trigger_;  // guarded by triggerLock_
};
