#pragma once

#include <memory>

#include "console/controller/command_wizards.h"

// The configuration sheets of console commands that the application installs in the controller:
// each a WizardConfigureDeviceCommand. UI thread.
class ConsoleCommandWizards : public ICommandWizards {
 public:
  std::unique_ptr<IConfigureCommandWizard> MakeConfigureDeviceCommand(
      const HostID& server, const SharedPtr<Device>& device, IConsoleCommand* command) override;
};
