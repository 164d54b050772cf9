/*
 * Creates a new WizardConfigureDeviceCommand on each call and passes its ownership to the caller
 * as the interface type.
 */
#include "console/wizards/commands/console_command_wizards.h"

#include "console/wizards/commands/wizard_configure_device_command.h"

std::unique_ptr<IConfigureCommandWizard> ConsoleCommandWizards::MakeConfigureDeviceCommand(
    const HostID& server, const SharedPtr<Device>& device, IConsoleCommand* command) {
  return std::make_unique<WizardConfigureDeviceCommand>(server, device, command);
}
