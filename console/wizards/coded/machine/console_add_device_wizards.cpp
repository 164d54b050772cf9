/*
 * Makes the add-device, quick add-device and control-device wizards and hands each out behind the
 * IDeviceWizard interface. Each wizard object owns its sheet, so a caller runs it with DoModal and
 * then reads the results from the same object.
 */
#include "console/wizards/coded/machine/console_add_device_wizards.h"

#include <memory>
#include <string>
#include <utility>

#include "console/controller/devices/wizard_add_device_settings.h"
#include "console/model/device.h"
#include "console/wizards/coded/machine/wizard_add_control_device.h"
#include "console/wizards/coded/machine/wizard_add_lsfs_device.h"
#include "console/wizards/coded/machine/wizard_fast_add_lsfs_device.h"
#include "console/wizards/coded/target/sheet_run.h"

namespace {

// One run of the add-device wizard, in either form, as the controller reads it.
class AddDeviceRun : public IDeviceWizard {
 public:
  // Takes over the sheet, whose execution context therefore stays readable after DoModal has
  // returned and until the run itself is destroyed.
  explicit AddDeviceRun(std::unique_ptr<WizardAddLSFSDevice> sheet) : sheet_(std::move(sheet)) {}
  int DoModal() override { return sheet_->DoModal(); }
  std::string GetParameterValue(const std::string& name) const override {
    return sheet_->GetExecutionContext()->GetParameterValue(name);
  }
  SharedPtr<Device> GetDevice() const override { return sheet_->GetExecutionContext()->GetDevice(); }
  std::string GetResultText() const override { return sheet_->GetCreatedDeviceName(); }

 private:
  std::unique_ptr<WizardAddLSFSDevice> sheet_;
};

}  // namespace

std::unique_ptr<IDeviceWizard> ConsoleAddDeviceWizards::MakeAddDevice(const HostID& server,
                                                                      const SharedPtr<WizardAddDeviceSettings>& settings) {
  return std::make_unique<AddDeviceRun>(std::make_unique<WizardAddLSFSDevice>(server, settings));
}

std::unique_ptr<IDeviceWizard> ConsoleAddDeviceWizards::MakeFastAddDevice(
    const HostID& server, const SharedPtr<WizardAddDeviceSettings>& settings) {
  // The quick sheet is passed on as a WizardAddLSFSDevice, its base class, so AddDeviceRun serves
  // both forms without knowing which one it holds.
  return std::make_unique<AddDeviceRun>(std::make_unique<WizardFastAddLSFSDevice>(server, settings));
}

std::unique_ptr<IDeviceWizard> ConsoleAddDeviceWizards::MakeAddControlDevice(
    const HostID& server, const SharedPtr<WizardAddDeviceSettings>& settings) {
  return std::make_unique<SheetRun<WizardAddControlDevice>>(std::make_unique<WizardAddControlDevice>(server, settings));
}
