#pragma once

#include <string>

#include "console/wizards/coded/machine/wizard_page_add_control_device_finish.h"
#include "console/wizards/coded/target/wizard_page_add_device_error.h"
#include "console/wizards/sheet/wizard_form_template.h"
#include "foundation/memory/shared_ptr.h"

class HostID;
struct WizardAddDeviceSettings;

// The wizard that adds a control device to a server or to one of its targets: no choice of
// kind, the pages of the target plug-in's wizard description that the settings name
// ("WzAddControlDevice", "WzAddControlDeviceToTarget"), then the finish page, and the error
// page a failed step jumps to. The context starts from the settings' parameters, applied again
// after the device type's, so an equally named one wins. A plug-in that is missing or has no
// pages for the wizard leaves only the error page, which says so: the run can never end as
// "completed" with nothing created. While an Aero-style one exists, new windows are not
// skinned. Shown modally on the UI thread; the caller reads TargetName after the run.
class WizardAddControlDevice : public WizardFormTemplate {
 public:
  // The console plug-in that describes the control-device wizards.
  static constexpr unsigned kTargetPluginModuleId = 11127;
  static constexpr int kBuildPages = 99;

  WizardAddControlDevice(const HostID& server, const SharedPtr<WizardAddDeviceSettings>& settings);
  ~WizardAddControlDevice() override;

  int GetLastPageIndex() const override { return 0; }
  bool IsFinalPage(int index) const override;
  int ResolveNextStep(int step) override;

  std::string GetTargetName();
  WizardPageAddControlDeviceFinish& finish_page() { return finish_; }
  WizardPageAddDeviceError& error_page() { return error_; }

 protected:
  bool OnInitDialog() override;

 private:
  void BuildPageList();
  void RegisterPluginPages();

  SharedPtr<WizardAddDeviceSettings> settings_;
  WizardPageAddControlDeviceFinish finish_;
  WizardPageAddDeviceError error_;
  std::string title_;
  bool skinningOff_ = false;
};
