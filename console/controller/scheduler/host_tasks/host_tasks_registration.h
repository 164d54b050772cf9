#pragma once

#include "console/controller/host_tasks_registration.h"

// Registers RefreshHostTask (key 2) and TestHostsOnLineTask (key 1) with the console's scheduler,
// each due every 30 s from now; nothing without a scheduler. The application installs it in its
// front controller. UI thread.
class HostTasksRegistration : public IHostTasksRegistration {
 public:
  void RegisterHostTasks() override;
};
