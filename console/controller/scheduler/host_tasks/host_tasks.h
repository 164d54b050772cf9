#pragma once

#include "console/controller/scheduler/scheduler_task.h"

namespace ui {
class Window;
}

// The console's periodic background tasks, run by the scheduler on the UI thread. Task ids and
// periods: TestHostsOnLineTask 1 (30 s), RefreshHostTask 2 (30 s), RefreshStorageServersTask 4
// (300 s). The refresh tasks work through the running front controller and do nothing without
// one; they swallow what their work raises, and always give back exclusive access and leave the
// main window (the scheduler's parent) enabled or disabled as they found it.

// Refreshes every server the console shows, unless another operation holds exclusive access.
class RefreshHostTask : public SchedulerTask {
 public:
  static constexpr unsigned kId = 2;
  static constexpr int kPeriodSeconds = 30;
  using SchedulerTask::SchedulerTask;
  void Run() override;
};

// Refreshes the backup product's storage servers.
class RefreshStorageServersTask : public SchedulerTask {
 public:
  static constexpr unsigned kId = 4;
  static constexpr int kPeriodSeconds = 300;
  using SchedulerTask::SchedulerTask;
  void Run() override;
};

// Keeps the service channel (1000) of every saved appliance server alive with "nop"; stops
// itself when there is none.
class TestHostsOnLineTask : public SchedulerTask {
 public:
  static constexpr unsigned kId = 1;
  static constexpr int kPeriodSeconds = 30;
  static constexpr unsigned kServiceChannel = 1000;
  using SchedulerTask::SchedulerTask;
  void Run() override;
};
