#pragma once

// The periodic tasks a login leaves behind: the refresh of every server (key 2) and the
// keep-alive of the appliances' service channels (key 1), each due every 30 s from now. The
// scheduler and its tasks live above the controller; the application installs the registration
// (ConsoleFrontController::SetHostTasksRegistration). Without it a login registers nothing.
// UI thread.
class IHostTasksRegistration {
 public:
  virtual ~IHostTasksRegistration() = default;
  // Registers the tasks, or re-arms those registered under their keys already.
  virtual void RegisterHostTasks() = 0;
};
