/*
 * Builds the sheet for adding a control device and settles its page list in the constructor,
 * before it is shown. BuildPageList first fills the execution context with the host, the starting
 * parameters, the plug-in and the wizard's name; RegisterPluginPages then reads that context to
 * add the plug-in's pages and closes the list with the sheet's own. ResolveNextStep turns a page's
 * step code into a template id, and is also the way in which the constructor asks for the pages.
 */
#include "console/wizards/coded/machine/wizard_add_control_device.h"

#include <map>

#include "console/controller/devices/wizard_add_device_settings.h"
#include "console/plugins/loader/plugins_manager.h"
#include "console/services/localization/localization_manager.h"
#include "console/wizards/coded/target/run_wizard_description.h"
#include "console/wizards/coded/target/server_product.h"
#include "console/wizards/coded/target/target_wizard_templates.h"
#include "console/wizards/controls/wizard_page_control.h"
#include "platform/ui/app/new_window_skinning.h"

WizardAddControlDevice::WizardAddControlDevice(const HostID& server, const SharedPtr<WizardAddDeviceSettings>& settings)
    : WizardFormTemplate(281, true), settings_(settings), error_(target_wizard_template::kError) {
  RegisterTargetWizardTemplates();
  GetExecutionContext()->SetHost(server);
  if (IsAeroWizard()) {
    // Remembers whether skinning was on, so the destructor turns it on again only if this sheet
    // turned it off.
    skinningOff_ = ui::IsNewWindowSkinning();
    ui::SetNewWindowSkinning(false);
  }
  BuildPageList();
}

WizardAddControlDevice::~WizardAddControlDevice() {
  // The plug-in's pages are released before the window goes; ours go with the sheet.
  SetPlugin(nullptr);
  Destroy();
  if (skinningOff_) ui::SetNewWindowSkinning(true);
}

bool WizardAddControlDevice::OnInitDialog() {
  const bool initialised = WizardFormTemplate::OnInitDialog();
  Localize(nullptr);
  return initialised;
}

bool WizardAddControlDevice::IsFinalPage(int) const {
  const int templateId = GetActiveTemplateId();
  return templateId == target_wizard_template::kAddDeviceFinish || templateId == target_wizard_template::kAttachFinish;
}

// Building the pages answers 0, a step this sheet does not handle -1.
int WizardAddControlDevice::ResolveNextStep(int step) {
  if (step == WizardStepResult::kErrorPage) return target_wizard_template::kError;
  if (step != kBuildPages) return -1;
  RegisterPluginPages();
  return 0;
}

void WizardAddControlDevice::BuildPageList() {
  WizardExecutionContext& context = *GetExecutionContext();
  if (settings_.Get() != nullptr) {
    // Old parameters are dropped before the starting ones are handed over.
    context.ResetParameters();
    context.SetInitialParameters(std::map<std::string, std::string>(settings_->parameters.begin(),
                                                                    settings_->parameters.end()));
  }
  ShowProductHeader(*this, ProductOfWizardServer(context).Get());
  title_ = GetLocalizationManager().GetText("IDS_WIZARD_ADD_CONTROL_DEVICE_TITLE");
  SetText(title_);
  finish_.AttachToWizard(this, title_);
  error_.AttachToWizard(this, title_);
  context.SetPlugin(GetPluginsManager().FindPluginByModuleID(kTargetPluginModuleId));
  // Without settings the name is empty.
  context.SetRunWizardName(settings_.Get() != nullptr ? settings_->wizardName : std::string());
  ResolveNextStep(kBuildPages);
}

void WizardAddControlDevice::RegisterPluginPages() {
  WizardExecutionContext& context = *GetExecutionContext();
  // The null argument means that no page names are given to hide.
  if (const RunWizardPages pages = AddRunWizardPages(*this, title_, nullptr); pages.added) {
    if (pages.description.described) {
      error_.SetHelpTopic(pages.description.helpId);
      finish_.SetHelpTopic(pages.description.helpId);
    }
    // Added only behind plug-in pages, so a wizard without any cannot reach a finish.
    AddPage(&finish_);
  }
  AddPage(&error_);
  context.ApplyInitialParameters();
}

std::string WizardAddControlDevice::GetTargetName() {
  return GetExecutionContext()->GetParameterValue("TargetName");
}
