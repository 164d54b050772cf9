#pragma once

#include <map>
#include <string>
#include <vector>

#include "console/wizards/controls/wizard_control_list.h"
#include "foundation/memory/shared_ptr.h"

class Device;

// The control of "deduplBasesList": the deduplication data paths of the wizard server's
// log-structured devices (type "lsfs" with "DeduplicationEnabled" "yes", both exactly), one row
// per path in path order with the devices that use it ("D1; D2; "), from the console's device
// list of that server; it sends nothing. The value is the chosen row's path, the first row's
// when none is chosen. Rebuilt at every forward arrival. User-interface thread.
class WizardControlDeduplBasesList : public WizardControlList {
 public:
  WizardControlDeduplBasesList() = default;
  WizardControlDeduplBasesList& operator=(const WizardControlDeduplBasesList&) = delete;

  WizardPageControl* Clone() const override { return new WizardControlDeduplBasesList(*this); }
  // Going forward: the paths of the server's devices now.
  void OnPageUpdate(IWizardExecutionContext* context, bool returning) override;
  // The row at the selection mark, or the first one without a mark.
  void StoreWindowValue() override;
  // File, Devices: half the list each.
  void InitColumns(ui::ListView& list) override;

 protected:
  WizardControlDeduplBasesList(const WizardControlDeduplBasesList& other) = default;

 private:
  void FillBases(IWizardExecutionContext& context);
};

// The deduplication data paths of `devices` in path order, each with the names of the devices
// that use it, every name followed by "; ".
std::map<std::string, std::string> DeduplicationBases(const std::vector<SharedPtr<Device>>& devices);
