#pragma once

#include <string>
#include <vector>

#include "console/wizards/coded/target/wizard_page_attach_device_specific.h"
#include "console/wizards/sheet/wizard_form_template.h"
#include "foundation/memory/shared_ptr.h"

class Device;
class HostID;
struct WizardAddDeviceSettings;

// The wizard that attaches devices of a server to one of its targets or to a new target: the
// choice page, then the target's page, then the finish page (or the error page when the server
// refuses). Next on the target's page, once the page itself accepted, detaches every device
// from the target it is on and attaches the list (addDeviceToTarget, behind the wait dialog) or
// creates the target with it (addTarget). Shown modally on the UI thread; the caller reads the
// target's name after the run.
class WizardAttachDevice : public WizardFormTemplate {
 public:
  using Devices = std::vector<SharedPtr<Device>>;
  // The wait dialog's span for addDeviceToTarget.
  static constexpr int kAttachWaitSeconds = 30;

  // `settings` may be empty; the wizard has no use for them.
  WizardAttachDevice(const HostID& server, SharedPtr<Devices> devices,
                     const SharedPtr<WizardAddDeviceSettings>& settings);
  ~WizardAttachDevice() override;

  int MoveToNextPage() override;
  int GetLastPageIndex() const override { return 0; }
  bool IsFinalPage(int index) const override;
  int ResolveNextStep(int step) override;

  // The attach step: detaches, then attaches or creates.
  WizardStepResult ExecuteAttach();
  // The target the devices went to; empty until a command succeeded.
  std::string GetTargetName() const { return targetName_; }

  WizardPageAttachDeviceSpecific& first_page() { return first_; }

 private:
  WizardPageAttachDeviceSpecific first_;
  std::string targetName_;
  SharedPtr<Devices> devices_;
};
