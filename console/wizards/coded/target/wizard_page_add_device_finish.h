#pragma once

#include <string>

#include "console/wizards/coded/target/wizard_result_page.h"

// The finish page of the add-device wizards that create one device on a server: the created
// device's name and the target it is reached through ("Target is not assigned" without one), as
// the plug-in of the run reports them. Its owner may switch it to tell of a created target or of
// a device attached to a target instead; without a plug-in those two show the context's target
// alias and name. The template is the owner's. UI thread.
class WizardPageAddDeviceFinish : public WizardResultPage {
 public:
  explicit WizardPageAddDeviceFinish(int templateId);

  void SetNewTargetMode(bool on) { newTarget_ = on; }
  void SetAttachMode(bool on) { attach_ = on; }

  void Localize(const ILanguageDataProvider* provider) override;
  void RefreshControls() override;

 private:
  bool newTarget_ = false;
  bool attach_ = false;
  std::string notAssigned_;
};
