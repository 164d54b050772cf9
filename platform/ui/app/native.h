#pragma once

// The Qt side of the application, for the UI layer's own sources only (never included by a
// public header of the layer).

#include <cstdint>
#include <functional>

namespace ui::native {

// Registers work that the default idle processing runs at count 0 (the window layer's
// refresh of command states). Set once by the window layer.
void SetIdleUpdater(std::function<void()> updater);

// Asks the application to wake up in `milliseconds` of real time to look at the timers
// (their due times are read from the os clock when it wakes). UI thread.
void ScheduleTimerWakeup(uint64_t milliseconds);

// Counts work queued for the UI thread and not yet run, so that ProcessPendingMessages
// knows when the queue is empty.
void AddPendingWork(int delta);

// Held while the toolkit delivers an event to the program (or runs its idle processing), so
// that IsDeliveringEvent knows the toolkit's code is further up the stack. UI thread.
class DeliveryScope {
 public:
  DeliveryScope();
  ~DeliveryScope();
  DeliveryScope(const DeliveryScope&) = delete;
  DeliveryScope& operator=(const DeliveryScope&) = delete;
};
// How many DeliveryScopes are held now. UI thread.
int DeliveryDepth();

}  // namespace ui::native
