#pragma once

#include <string>

#include "console/wizards/coded/target/wizard_page_add_device_error.h"
#include "console/wizards/coded/target/wizard_page_add_empty_target_finish.h"
#include "console/wizards/sheet/wizard_form_template.h"
#include "foundation/memory/shared_ptr.h"

class HostID;
struct WizardAddDeviceSettings;

// The wizard that creates a target without devices: the pages of the target plug-in's wizard
// description named by the settings (its steps create the target), then the finish page, and
// the error page a refused step jumps to. While an Aero-style one exists, new windows are not
// skinned. Shown modally on the UI thread; the caller reads TargetName after the run.
class WizardAddEmptyTarget : public WizardFormTemplate {
 public:
  // The console plug-in that describes the target wizards.
  static constexpr unsigned kTargetPluginModuleId = 11127;
  // The step code that builds the plug-in's pages.
  static constexpr int kBuildPages = 99;

  WizardAddEmptyTarget(const HostID& server, const SharedPtr<WizardAddDeviceSettings>& settings);
  ~WizardAddEmptyTarget() override;

  int GetLastPageIndex() const override { return 0; }
  bool IsFinalPage(int index) const override;
  int ResolveNextStep(int step) override;

  std::string GetTargetName();

 private:
  void BuildPages();

  SharedPtr<WizardAddDeviceSettings> settings_;
  WizardPageAddEmptyTargetFinish finish_;
  WizardPageAddDeviceError error_;
  std::string title_;
  bool skinningOff_ = false;
};
