/*
 * Makes the wizard and dialog objects that the controller runs for its device and target commands.
 * The attach and add-empty-target wizards are built as sheets inside a SheetRun, which owns the
 * sheet and reads the results from it once the run is over; the mounting dialog is handed out as
 * it is. The remaining factories return an object whose run ends at once as cancelled. The caller
 * owns what it gets and can treat the results alike, without a null check.
 */
#include "console/wizards/coded/target/console_device_wizards.h"

#include <string>
#include <utility>

#include "console/controller/devices/wizard_add_device_settings.h"
#include "console/dialogs/devices/mount_devices_dialog.h"
#include "console/model/device.h"
#include "console/model/target.h"
#include "console/wizards/coded/target/sheet_run.h"
#include "console/wizards/coded/target/wizard_add_empty_target.h"
#include "console/wizards/coded/target/wizard_attach_device.h"
#include "console/wizards/controls/wizard_page_control.h"
#include "platform/ui/window/messages.h"

namespace {

// A wizard the console does not have yet: its run ends as cancelled.
class MissingWizard : public IDeviceWizard {
 public:
  // No window opens, and the empty results below go with a cancelled run.
  int DoModal() override { return ui::id::kCancel; }
  std::string GetParameterValue(const std::string&) const override { return {}; }
  SharedPtr<Device> GetDevice() const override { return {}; }
  std::string GetResultText() const override { return {}; }
};

}  // namespace

std::unique_ptr<IDeviceWizard> ConsoleDeviceWizards::MakeAddDevice(const HostID&,
                                                                   const SharedPtr<WizardAddDeviceSettings>&) {
  return std::make_unique<MissingWizard>();
}

std::unique_ptr<IDeviceWizard> ConsoleDeviceWizards::MakeFastAddDevice(const HostID&,
                                                                       const SharedPtr<WizardAddDeviceSettings>&) {
  return std::make_unique<MissingWizard>();
}

std::unique_ptr<IDeviceWizard> ConsoleDeviceWizards::MakeAddEmptyTarget(const HostID& server,
                                                                        const SharedPtr<WizardAddDeviceSettings>& settings) {
  // The sheet moves into the SheetRun because its target name and context are read after DoModal
  // has returned.
  return std::make_unique<SheetRun<WizardAddEmptyTarget>>(std::make_unique<WizardAddEmptyTarget>(server, settings));
}

std::unique_ptr<IDeviceWizard> ConsoleDeviceWizards::MakeAddControlDevice(const HostID&,
                                                                          const SharedPtr<WizardAddDeviceSettings>&) {
  return std::make_unique<MissingWizard>();
}

std::unique_ptr<IDeviceWizard> ConsoleDeviceWizards::MakeAttachDevice(const HostID& server,
                                                                      const SharedPtr<Device>& device,
                                                                      const SharedPtr<WizardAddDeviceSettings>& settings) {
  SharedPtr<WizardAttachDevice::Devices> devices(new WizardAttachDevice::Devices());
  // A null device leaves the list empty instead of adding a null entry, so the wizard gets a list
  // object in both cases.
  if (device.Get() != nullptr) devices->push_back(device);
  return std::make_unique<SheetRun<WizardAttachDevice>>(std::make_unique<WizardAttachDevice>(server, devices, settings));
}

std::unique_ptr<IMountDevicesDialog> ConsoleDeviceWizards::MakeMountDevices(const HostID& server,
                                                                            const SharedPtr<Target>& target) {
  return std::make_unique<MountDevicesDialog>(server, target, nullptr);
}
