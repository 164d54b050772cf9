#pragma once

#include <string>
#include <vector>

#include "console/wizards/coded/machine/wizard_add_lsfs_device.h"

// The quick form of the add-device wizard: no choice of device kind; the target wizards'
// plug-in runs its quick image-file wizard at once, on one server, and the run ends on the
// add-device finish or error page. The settings' context device and hidden page names are not
// used. Without that plug-in or wizard only the error page follows the welcome page (nothing
// would be created). Shown modally on the UI thread by its creator, which reads the created
// device's name afterwards (GetCreatedDeviceName).
class WizardFastAddLSFSDevice : public WizardAddLSFSDevice {
 public:
  // The plug-in wizard the form runs.
  static constexpr const char* kWizardName = "WzVorlansetFastCreation";

  WizardFastAddLSFSDevice(const HostID& server, const SharedPtr<WizardAddDeviceSettings>& settings);

 protected:
  // None: every page of the wizard shows.
  const std::vector<std::string>* HiddenPageNames() const override { return nullptr; }

 private:
  void BuildPageList();
};
