#include "console/wizards/coded/target/run_wizard_description.h"

#include <utility>

#include "console/model/device_info.h"
#include "console/model/device_types_registry.h"
#include "console/services/plugins/plugin.h"
#include "console/wizards/context/wizard_execution_context.h"

RunWizardDescription DescribeRunWizard(const WizardExecutionContext& context) {
  RunWizardDescription description;
  IPlugin* plugin = context.GetPlugin();
  std::pair<std::string, std::string> info;
  if (plugin == nullptr || plugin->GetWizardInfo(context.GetRunWizardName(), info) != 0 || info.first.empty()) {
    return description;
  }
  description.described = true;
  description.helpId = info.second;
  description.deviceType = GetDeviceTypesRegistry().FindDeviceType(info.first);
  return description;
}

void SetRunWizardDeviceTypeParameters(WizardExecutionContext& context, const RunWizardDescription& described) {
  const DeviceInfo* type = described.deviceType.Get();
  if (type == nullptr) return;
  context.SetParameterValue("ModuleID", type->GetModuleIdText());
  context.SetParameterValue("CtxDeviceType", type->GetTypeName());
  context.SetParameterValue("DeviceSymName", type->GetSymName());
}
