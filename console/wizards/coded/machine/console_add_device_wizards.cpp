#include "console/wizards/coded/machine/console_add_device_wizards.h"

#include <string>

#include "console/model/device.h"
#include "console/wizards/coded/bases/wizard_add_device_settings.h"
#include "console/wizards/coded/machine/wizard_add_lsfs_device.h"

namespace {

// One run of the add-device wizard as the controller reads it.
class AddDeviceRun : public IDeviceWizard {
 public:
  AddDeviceRun(const HostID& server, const SharedPtr<WizardAddDeviceSettings>& settings) : sheet_(server, settings) {}
  int DoModal() override { return sheet_.DoModal(); }
  std::string GetParameterValue(const std::string& name) const override {
    return sheet_.GetExecutionContext()->GetParameterValue(name);
  }
  SharedPtr<Device> GetDevice() const override {
    return sheet_.GetExecutionContext()->GetDevice();
  }
  std::string GetResultText() const override { return sheet_.GetCreatedDeviceName(); }

 private:
  // The sheet's context is read after the run through the sheet's non-const accessor.
  mutable WizardAddLSFSDevice sheet_;
};

}  // namespace

std::unique_ptr<IDeviceWizard> ConsoleAddDeviceWizards::MakeAddDevice(const HostID& server,
                                                                      const SharedPtr<WizardAddDeviceSettings>& settings) {
  return std::make_unique<AddDeviceRun>(server, settings);
}
