#include "console/wizards/coded/machine/wizard_fast_add_lsfs_device.h"

#include "console/model/device.h"
#include "console/plugins/loader/plugins_manager.h"
#include "console/wizards/coded/target/wizard_add_empty_target.h"

WizardFastAddLSFSDevice::WizardFastAddLSFSDevice(const HostID& server,
                                                 const SharedPtr<WizardAddDeviceSettings>& settings)
    : WizardAddLSFSDevice(server, settings, SharedPtr<Device>()) {
  BuildPageList();
}

void WizardFastAddLSFSDevice::BuildPageList() {
  BeginPageList();
  // The parameters are kept and no run command is named: the described wizard runs as it is.
  WizardExecutionContext& context = *GetExecutionContext();
  context.SetPlugin(GetPluginsManager().FindPluginByModuleID(WizardAddEmptyTarget::kTargetPluginModuleId));
  context.SetRunWizardName(kWizardName);
  ResolveNextStep(kBuildPages);
}
