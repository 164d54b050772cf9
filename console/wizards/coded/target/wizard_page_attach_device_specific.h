#pragma once

#include "console/shell/panes/console_switch_list.h"
#include "console/wizards/coded/target/wizard_page_add_device_error.h"
#include "console/wizards/coded/target/wizard_page_attach_target_name.h"
#include "console/wizards/coded/target/wizard_page_attach_target_name_finish.h"
#include "console/wizards/coded/target/wizard_page_select_target_name.h"
#include "console/wizards/pages/wizard_page_template.h"

// The attach-device wizard's first page: attach to an existing target or create a new one. Next
// adds the page of the choice, then the finish and the error page, to the sheet; coming back to
// it takes them away again, so that the choice can be made anew. It owns the pages it adds.
// UI thread.
class WizardPageAttachDeviceSpecific : public WizardPageTemplate {
 public:
  static constexpr int kExistingTarget = 0;
  static constexpr int kNewTarget = 1;

  WizardPageAttachDeviceSpecific();
  ~WizardPageAttachDeviceSpecific() override;

  void Localize(const ILanguageDataProvider*) override {}
  void RefreshControls() override {}
  void RefreshControlsOnReturn() override;
  WizardStepResult GetNextStep() override;

  ConsoleSwitchList& choices() { return choices_; }
  WizardPageSelectTargetName& new_target_page() { return newTarget_; }
  WizardPageAttachTargetName& existing_target_page() { return existingTarget_; }
  WizardPageAttachTargetNameFinish& finish_page() { return finish_; }
  WizardPageAddDeviceError& error_page() { return error_; }

 protected:
  bool OnInitDialog() override;

 private:
  ConsoleSwitchList choices_;
  WizardPageSelectTargetName newTarget_;
  WizardPageAttachTargetName existingTarget_;
  WizardPageAttachTargetNameFinish finish_;
  WizardPageAddDeviceError error_;
};
