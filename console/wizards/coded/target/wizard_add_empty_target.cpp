/*
 * Assembles a wizard sheet from the pages a plug-in describes, followed by two pages the sheet
 * owns itself. The constructor first fills the execution context with the host, the plug-in, the
 * initial parameters and the wizard name, and then builds the pages through ResolveNextStep,
 * because the page building reads that context. The same method later translates the error step
 * into a page template. The destructor undoes the change to the global window skinning.
 */
#include "console/wizards/coded/target/wizard_add_empty_target.h"

#include <map>

#include "console/controller/devices/wizard_add_device_settings.h"
#include "console/model/device_info.h"
#include "console/plugins/loader/plugin.h"
#include "console/plugins/loader/plugins_manager.h"
#include "console/services/localization/localization_manager.h"
#include "console/wizards/coded/target/run_wizard_description.h"
#include "console/wizards/coded/target/server_product.h"
#include "console/wizards/coded/target/target_wizard_templates.h"
#include "console/wizards/controls/wizard_page_control.h"
#include "platform/ui/app/new_window_skinning.h"

WizardAddEmptyTarget::WizardAddEmptyTarget(const HostID& server, const SharedPtr<WizardAddDeviceSettings>& settings)
    : WizardFormTemplate(281, true), settings_(settings), error_(target_wizard_template::kError) {
  RegisterTargetWizardTemplates();
  WizardExecutionContext& context = *GetExecutionContext();
  context.SetHost(server);
  if (IsAeroWizard()) {
    // Remembers whether this wizard is the one that turned skinning off. A second Aero wizard
    // built while the first exists finds it off already, keeps false here, and so does not turn it
    // on again under the first.
    skinningOff_ = ui::IsNewWindowSkinning();
    ui::SetNewWindowSkinning(false);
  }
  ShowProductHeader(*this, ProductOfWizardServer(context).Get());
  title_ = GetLocalizationManager().GetText("IDS_WIZARD_ADD_EMPTY_TARGET_TITLE");
  SetText(title_);
  finish_.AttachToWizard(this, title_);
  error_.AttachToWizard(this, title_);
  context.SetPlugin(GetPluginsManager().FindPluginByModuleID(kTargetPluginModuleId));
  if (settings_.Get() != nullptr) {
    context.SetInitialParameters(std::map<std::string, std::string>(settings_->parameters.begin(),
                                                                    settings_->parameters.end()));
    context.SetRunWizardName(settings_->wizardName);
  }
  ResolveNextStep(kBuildPages);
}

WizardAddEmptyTarget::~WizardAddEmptyTarget() {
  // The plug-in's pages are released before the window goes; ours go with the sheet.
  SetPlugin(nullptr);
  // Called in the destructor body because finish_ and error_ are still alive here; members are
  // destroyed only after the body ends.
  Destroy();
  if (skinningOff_) ui::SetNewWindowSkinning(true);
}

// The index is ignored: the template of the active page decides, so the answer does not depend on
// how many plug-in pages precede the finish page.
bool WizardAddEmptyTarget::IsFinalPage(int) const {
  const int templateId = GetActiveTemplateId();
  return templateId == target_wizard_template::kAddDeviceFinish || templateId == target_wizard_template::kAttachFinish;
}

// The error step gives the template id of the error page, kBuildPages (99) builds the pages and
// gives 0, and any other code gives -1.
int WizardAddEmptyTarget::ResolveNextStep(int step) {
  if (step == WizardStepResult::kErrorPage) return target_wizard_template::kError;
  if (step != kBuildPages) return -1;
  BuildPages();
  return 0;
}

void WizardAddEmptyTarget::BuildPages() {
  WizardExecutionContext& context = *GetExecutionContext();
  if (AddPluginWizardPages(title_, nullptr)) {
    // Even with plug-in pages the description may be absent, or come without a device type; then
    // the help topics or the three device parameters stay unset.
    if (const RunWizardDescription described = DescribeRunWizard(context); described.described) {
      if (const DeviceInfo* type = described.deviceType.Get(); type != nullptr) {
        context.SetParameterValue("ModuleID", type->GetTypeName());
        context.SetParameterValue("CtxDeviceType", type->GetTypeCaption());
        context.SetParameterValue("DeviceSymName", type->GetSymName());
      }
      error_.SetHelpTopic(described.helpId);
      finish_.SetHelpTopic(described.helpId);
    }
  }
  AddPage(&finish_);
  AddPage(&error_);
  // Applied last, when the device type's parameters are in the context and the pages are on the
  // sheet.
  context.ApplyInitialParameters();
}

std::string WizardAddEmptyTarget::GetTargetName() {
  return GetExecutionContext()->GetParameterValue("TargetName");
}
