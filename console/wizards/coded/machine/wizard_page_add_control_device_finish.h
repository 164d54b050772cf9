#pragma once

#include <string>

#include "console/wizards/coded/machine/wizard_page_add_lsfs_device_finish.h"

// The control-device wizard's finish page: the add-device finish page with the control device's
// texts, and nothing in the target line when the device has no target. UI thread.
class WizardPageAddControlDeviceFinish : public WizardPageAddLSFSDeviceFinish {
 public:
  void Localize(const ILanguageDataProvider* provider) override;

 protected:
  std::string TargetText(const std::string& target) const override { return target; }
};
