// The extended device list's creation of a device: the add-device wizard on the list's server,
// straight on the pages of the three kinds a free device of the list can be made of.
#include "console/controller/devices/wizard_add_device_settings.h"
#include "console/wizards/controls/device_creation_from_list.h"
#include "console/wizards/controls/wizard_control_devices_list_ex.h"

namespace {

SharedPtr<WizardAddDeviceSettings> CreationSettings() {
  SharedPtr<WizardAddDeviceSettings> settings(new WizardAddDeviceSettings());
  settings->AddDevice("REZ", "", "stepCreateIBVID");
  settings->AddDevice("lsfs", "", "stepCreateDDDiskLFS");
  settings->AddDevice("Quillmont", "", "stepCreateDiskBrige");
  settings->showDeviceGroupPage = false;
  settings->showWelcomePage = false;
  settings->useSystemGroups = false;
  settings->showSelectTargetPage = false;
  settings->wizardRulesOnly = false;
  return settings;
}

}  // namespace

bool WizardControlDevicesListEx::CreateDevice(std::string& name) {
  return CreateDeviceFromList(*this, remoteHost_.Get(), CreationSettings(), name);
}
