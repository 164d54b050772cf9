#pragma once

#include <memory>

#include "console/controller/device_wizards.h"

// The device and target wizards that the application installs in the controller: the
// attach-device wizard, the add-empty-target wizard and the device mounting dialog; the
// add-device wizard, its quick form and the control-device wizard join them in
// ConsoleAddDeviceWizards; here their runs end as cancelled. UI thread.
class ConsoleDeviceWizards : public IDeviceWizards {
 public:
  std::unique_ptr<IDeviceWizard> MakeAddDevice(const HostID& server,
                                               const SharedPtr<WizardAddDeviceSettings>& settings) override;
  std::unique_ptr<IDeviceWizard> MakeFastAddDevice(const HostID& server,
                                                   const SharedPtr<WizardAddDeviceSettings>& settings) override;
  std::unique_ptr<IDeviceWizard> MakeAddEmptyTarget(const HostID& server,
                                                    const SharedPtr<WizardAddDeviceSettings>& settings) override;
  std::unique_ptr<IDeviceWizard> MakeAddControlDevice(const HostID& server,
                                                      const SharedPtr<WizardAddDeviceSettings>& settings) override;
  std::unique_ptr<IDeviceWizard> MakeAttachDevice(const HostID& server, const SharedPtr<Device>& device,
                                                  const SharedPtr<WizardAddDeviceSettings>& settings) override;
  std::unique_ptr<IMountDevicesDialog> MakeMountDevices(const HostID& server, const SharedPtr<Target>& target) override;
};
