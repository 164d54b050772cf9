#pragma once

#include "console/controller/scheduler/scheduler_task.h"
#include "platform/ui/window/messages.h"

// The snapshot manager's refresh while a snapshot is being created, deleted or mounted on the
// server: registered with the console's scheduler as task 3 (5 s), it posts message 101 with
// both parameters 0 to the window it was made for, which then refreshes itself. It never waits
// for the window; a post to a window that is gone does nothing. Run on the scheduler's (UI)
// thread; the window never changes.
class RefreshSnapshotTask : public SchedulerTask {
 public:
  static constexpr unsigned kId = 3;
  static constexpr int kPeriodSeconds = 5;
  // Below the application's message range on purpose: the manager maps it to its refresh.
  static constexpr uint32_t kRefreshMessage = 101;

  RefreshSnapshotTask(const SharedPtr<SchedulerTimeObject>& timeObject, ui::WindowHandle window);

  void Run() override;
  ui::WindowHandle GetWindow() const { return window_; }

 private:
  const ui::WindowHandle window_;
};
