#include "console/backup/model/notify_updating.h"

#include "foundation/sync/critical_section_owner.h"

void NotifyUpdating::NotifyUpdate() {
  CCriticalSectionOwner hold(&triggerLock_);
  // A copy, so that a call that clears the trigger does not destroy it while it runs.
  const SharedPtr<DataTrigger> trigger = trigger_;
  if (trigger.Get() != nullptr) trigger->Fire();
}

void NotifyUpdating::SetTrigger(const SharedPtr<DataTrigger>& trigger) {
  CCriticalSectionOwner hold(&triggerLock_);
  trigger_ = trigger;
}

void NotifyUpdating::ClearTrigger() {
  CCriticalSectionOwner hold(&triggerLock_);
  trigger_.Release();
}
