#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "foundation/memory/shared_ptr.h"

class Device;
class HostID;
class IConsoleCommand;

// The sheet of a console command's configuration pages, as the controller fills, runs and
// reads it. UI thread.
class IConfigureCommandWizard {
 public:
  using NamedValues = std::vector<std::pair<std::string, std::string>>;

  virtual ~IConfigureCommandWizard() = default;
  // Sets every pair, in order, as a parameter of the wizard.
  virtual void CopyParametersToContext(const NamedValues& values) = 0;
  // Runs modally; the button that ended it (ui::id::kCancel or 0 when it was not finished).
  virtual int DoModal() = 0;
  // The wizard's parameters after the run, walked by index.
  virtual int GetParametersCount() = 0;
  virtual void GetParameterAt(int index, std::string& name, std::string& value) = 0;
  // False only for a parameter whose control is disabled.
  virtual bool IsParameterEnabled(const std::string& name) = 0;
};

// Makes the configuration sheets. They live with the console's wizards, above the controller;
// the application installs them (ConsoleFrontController::SetCommandWizards). Without them a
// command's configuration counts as cancelled. UI thread.
class ICommandWizards {
 public:
  virtual ~ICommandWizards() = default;
  virtual std::unique_ptr<IConfigureCommandWizard> MakeConfigureDeviceCommand(
      const HostID& server, const SharedPtr<Device>& device, IConsoleCommand* command) = 0;
};
