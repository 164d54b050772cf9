/*
 * Shows the outcome of an add-device run, asking the run's plug-in for the created device's name
 * and target at each refresh and taking the context's parameters when it gives no name. The name
 * then goes through FitName and the target through the virtual TargetText, so a derived page can
 * change the target line alone.
 */
#include "console/wizards/coded/machine/wizard_page_add_lsfs_device_finish.h"

#include "console/plugins/loader/plugin.h"
#include "console/wizards/controls/wizard_page_control.h"
#include "console/services/localization/localization_manager.h"
#include "console/wizards/coded/target/target_wizard_templates.h"
#include "console/wizards/context/wizard_execution_context.h"
#include "console/wizards/context/wizard_execution_controller.h"

WizardPageAddLSFSDeviceFinish::WizardPageAddLSFSDeviceFinish()
    : WizardResultPage(target_wizard_template::kAttachFinish, Kind::kFinish) {}

std::string WizardPageAddLSFSDeviceFinish::FitName(const std::string& name, bool aero) {
  // The dots come on top of the limit: on Aero a name of 70 stays whole, while one of 71 is cut to
  // 70 and becomes 73 long.
  if (!aero || name.size() <= kAeroNameLength) return name;
  std::string cut = name.substr(0, kAeroNameLength);
  return cut.append("...");
}

void WizardPageAddLSFSDeviceFinish::Localize(const ILanguageDataProvider*) {
  LocalizationManager& texts = GetLocalizationManager();
  SetItemText(target_wizard_id::kTitle, texts.GetText("IDS_WIZARD_ADD_DEVICE_FINISH_HEADER"));
  SetItemText(target_wizard_id::kLabel, texts.GetText("IDS_WIZARD_ADD_DEVICE_FINISH_DEVICE_LABEL"));
  SetItemText(target_wizard_id::kDetailsCaption, texts.GetText("IDS_WIZARD_ADD_DEVICE_FINISH_PARAMS_LABEL"));
  SetItemText(target_wizard_id::kFooter, texts.GetText("IDS_WIZARD_ADD_DEVICE_FINISH_NEXT_LABEL"));
}

std::string WizardPageAddLSFSDeviceFinish::TargetText(const std::string& target) const {
  return target.empty() ? GetLocalizationManager().GetText("IDS_WIZARD_ADD_DEVICE_TARGET_IS_NOT_ASSIGNED") : target;
}

void WizardPageAddLSFSDeviceFinish::RefreshControls() {
  IWizardExecutionController* controller = GetExecutionController();
  WizardExecutionContext* context = controller != nullptr ? controller->GetExecutionContext() : nullptr;
  if (context != nullptr) {
    std::string name;
    std::string target;
    ui::Image icon;
    IPlugin* plugin = context->GetPlugin();
    // Name and target are replaced together, so a target that the plug-in reported with an empty
    // name is dropped too.
    if (plugin == nullptr || plugin->GetCreatedDevice(context, name, target, icon) != 0 || name.empty()) {
      name = context->GetParameterValue("DeviceName");
      target = context->GetParameterValue("TargetName");
    }
    // The controller cannot be null here, because a context is only ever obtained through it.
    SetItemText(target_wizard_id::kEdit, FitName(name, controller->IsAeroWizard()));
    SetItemText(target_wizard_id::kDetails, TargetText(target));
  }
  FitPicture();
  WizardPageTemplate::RefreshControls();
}
