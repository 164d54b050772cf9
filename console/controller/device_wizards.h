#pragma once

#include <memory>
#include <string>

#include "foundation/memory/shared_ptr.h"

class Device;
class HostID;
class Target;
struct WizardAddDeviceSettings;

// One of the coded wizards that create or attach storage, as the controller runs and reads it
// after its end. UI thread.
class IDeviceWizard {
 public:
  virtual ~IDeviceWizard() = default;
  // Runs modally; the button that ended it (ui::id::kOk, ui::id::kCancel, or 0 when it was
  // closed otherwise).
  virtual int DoModal() = 0;
  // A parameter of the wizard's execution context after the run ("DeviceName", "TargetName");
  // empty when it has none.
  virtual std::string GetParameterValue(const std::string& name) const = 0;
  // The device the execution context holds; empty when none.
  virtual SharedPtr<Device> GetDevice() const = 0;
  // The attach-device wizard's result: the name of the target it attached the device to.
  virtual std::string GetResultText() const = 0;
};

// The dialog that chooses further devices of a server for an existing target. UI thread.
class IMountDevicesDialog {
 public:
  virtual ~IMountDevicesDialog() = default;
  // Runs modally; ui::id::kOk when the user chose devices.
  virtual int DoModal() = 0;
  // The chosen devices' names joined by ",".
  virtual std::string GetSelectedDevicesText() const = 0;
};

// Makes the device and target wizards. They live with the console's wizards, above the
// controller; the application installs them (ConsoleFrontController::SetDeviceWizards). Without
// them every wizard counts as cancelled. Settings may be empty only where noted. UI thread.
class IDeviceWizards {
 public:
  virtual ~IDeviceWizards() = default;
  // The add-device wizard and its quick form; `settings` may be empty (the wizard's defaults).
  virtual std::unique_ptr<IDeviceWizard> MakeAddDevice(const HostID& server,
                                                       const SharedPtr<WizardAddDeviceSettings>& settings) = 0;
  virtual std::unique_ptr<IDeviceWizard> MakeFastAddDevice(const HostID& server,
                                                           const SharedPtr<WizardAddDeviceSettings>& settings) = 0;
  // The wizard that creates a target without devices, and the control-device wizard.
  virtual std::unique_ptr<IDeviceWizard> MakeAddEmptyTarget(const HostID& server,
                                                            const SharedPtr<WizardAddDeviceSettings>& settings) = 0;
  virtual std::unique_ptr<IDeviceWizard> MakeAddControlDevice(const HostID& server,
                                                              const SharedPtr<WizardAddDeviceSettings>& settings) = 0;
  // The wizard that attaches `device` to a new or an existing target.
  virtual std::unique_ptr<IDeviceWizard> MakeAttachDevice(const HostID& server, const SharedPtr<Device>& device,
                                                          const SharedPtr<WizardAddDeviceSettings>& settings) = 0;
  virtual std::unique_ptr<IMountDevicesDialog> MakeMountDevices(const HostID& server,
                                                                const SharedPtr<Target>& target) = 0;
};
