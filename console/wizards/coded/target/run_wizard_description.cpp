/*
 * Asks the context's plug-in about the run-wizard, adds its pages to a sheet and passes the device
 * type on through context parameters. AddRunWizardPages adds the pages first and asks for the
 * description after that, so a run without pages stops early with just the error message set.
 */
#include "console/wizards/coded/target/run_wizard_description.h"

#include <utility>

#include "console/model/device_info.h"
#include "console/model/device_types_registry.h"
#include "console/plugins/loader/plugin.h"
#include "console/services/localization/localization_manager.h"
#include "console/wizards/coded/target/wizard_page_add_device_error.h"
#include "console/wizards/context/wizard_execution_context.h"
#include "console/wizards/sheet/wizard_form_template.h"

RunWizardDescription DescribeRunWizard(const WizardExecutionContext& context) {
  RunWizardDescription description;
  IPlugin* plugin = context.GetPlugin();
  std::pair<std::string, std::string> info;
  // The order counts: the plug-in is tested before it is called, and `info` is read after a result
  // of 0. An empty type name counts as not described, even if a help id came with it.
  if (plugin == nullptr || plugin->GetWizardInfo(context.GetRunWizardName(), info) != 0 || info.first.empty()) {
    return description;
  }
  description.described = true;
  description.helpId = info.second;
  description.deviceType = GetDeviceTypesRegistry().FindDeviceType(info.first);
  return description;
}

RunWizardPages AddRunWizardPages(WizardFormTemplate& sheet, const std::string& title,
                                 const std::vector<std::string>* hidden) {
  WizardExecutionContext& context = *sheet.GetExecutionContext();
  RunWizardPages pages;
  pages.added = sheet.AddPluginWizardPages(title, hidden);
  if (!pages.added) {
    // Nothing would be created: the run ends on the error page, never on "completed".
    context.SetParameterValue(WizardPageAddDeviceError::kErrorMessageParameter,
                              GetLocalizationManager().FormatText("IDS_WIZARD_ADD_DEVICE_NO_PAGES",
                                                                  context.GetRunWizardName()));
    return pages;
  }
  pages.description = DescribeRunWizard(context);
  // Also empty when the wizard is not described; the three parameters then keep their former
  // values.
  if (const DeviceInfo* type = pages.description.deviceType.Get(); type != nullptr) {
    context.SetParameterValue("ModuleID", type->GetModuleIdText());
    context.SetParameterValue("CtxDeviceType", type->GetTypeName());
    context.SetParameterValue("DeviceSymName", type->GetSymName());
  }
  return pages;
}
