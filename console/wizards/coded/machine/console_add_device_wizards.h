#pragma once

#include <memory>

#include "console/wizards/coded/target/console_device_wizards.h"

// The console's device and target wizards with the add-device wizard, its quick form and the
// control-device wizard among them: the add-device family lives above the target wizards, so it
// joins them here. UI thread.
class ConsoleAddDeviceWizards : public ConsoleDeviceWizards {
 public:
  std::unique_ptr<IDeviceWizard> MakeAddDevice(const HostID& server,
                                               const SharedPtr<WizardAddDeviceSettings>& settings) override;
  std::unique_ptr<IDeviceWizard> MakeFastAddDevice(const HostID& server,
                                                   const SharedPtr<WizardAddDeviceSettings>& settings) override;
  std::unique_ptr<IDeviceWizard> MakeAddControlDevice(const HostID& server,
                                                      const SharedPtr<WizardAddDeviceSettings>& settings) override;
};
