/*
 * Shows the result of a run in one of three wordings: a created device, a new target, or a device
 * attached to a target. The two mode flags are plain switches that redraw nothing, so the owner
 * has to set them before Localize picks the texts. Localize also stores the text for a missing
 * target, which RefreshControls uses later, so it has to run first. RefreshControls takes the
 * values from the plug-in if the run has one, and otherwise from the context.
 */
#include "console/wizards/coded/target/wizard_page_add_device_finish.h"

#include "console/model/device.h"
#include "console/plugins/loader/plugin.h"
#include "console/services/branding/resource_module.h"
#include "console/services/localization/localization_manager.h"
#include "console/wizards/coded/target/target_wizard_templates.h"
#include "console/wizards/context/wizard_execution_context.h"
#include "console/wizards/controls/wizard_page_control.h"
#include "platform/ui/controls/picture.h"

namespace {

// The console's target icon, shown when no plug-in tells of the device.
constexpr uint32_t kTargetIcon = 260;
constexpr int kIconSize = 32;

}  // namespace

WizardPageAddDeviceFinish::WizardPageAddDeviceFinish(int templateId) : WizardResultPage(templateId, Kind::kFinish) {
  // Each page of this class registers the templates again, as the wizards' constructors do, so the
  // call has to tolerate repetition.
  RegisterTargetWizardTemplates();
}

void WizardPageAddDeviceFinish::Localize(const ILanguageDataProvider*) {
  const LocalizationManager& texts = GetLocalizationManager();
  SetItemText(target_wizard_id::kTitle,
              texts.GetText(newTarget_ ? "IDS_WIZARD_ADD_EMPTY_TARGET_TITLE" : "IDS_WIZARD_ADD_TARGET_TITLE"));
  SetItemText(target_wizard_id::kLabel, texts.GetText(newTarget_ ? "IDS_WIZARD_ADD_TARGET_FINISH_TARGET_LABEL"
                                                                 : "IDS_WIZARD_ADD_DEVICE_FINISH_DEVICE_LABEL"));
  // Attach mode writes over the label and title set above and therefore wins if both flags are on.
  // Without a device in the context the label is formatted with an empty name.
  if (attach_) {
    WizardExecutionContext* context = GetContext();
    const SharedPtr<Device> device = context != nullptr ? context->GetDevice() : SharedPtr<Device>();
    SetItemText(target_wizard_id::kLabel,
                texts.FormatText("IDS_WIZARD_ATTACH_DEVICE_FINISH_TARGET_LABEL",
                                 device.Get() != nullptr ? device->GetDeviceName() : std::string()));
    SetItemText(target_wizard_id::kTitle, texts.GetText("IDS_WIZARD_ADD_EMPTY_TARGET_TITLE"));
  }
  SetItemText(target_wizard_id::kDetailsCaption, texts.GetText("IDS_WIZARD_ADD_DEVICE_FINISH_PARAMS_LABEL"));
  SetItemText(target_wizard_id::kFooter, texts.GetText("IDS_WIZARD_ADD_DEVICE_FINISH_NEXT_LABEL"));
  notAssigned_ = texts.GetText("IDS_WIZARD_ADD_DEVICE_TARGET_IS_NOT_ASSIGNED");
}

void WizardPageAddDeviceFinish::RefreshControls() {
  if (WizardExecutionContext* context = GetContext()) {
    auto* picture = dynamic_cast<ui::Picture*>(GetDlgItem(target_wizard_id::kIcon));
    std::string name;
    std::string target;
    ui::Image icon;
    // A plug-in takes precedence over both modes: while there is one, the context's alias and name
    // are not used, even if GetCreatedDevice returns non-zero and the items stay as they were.
    if (IPlugin* plugin = context->GetPlugin()) {
      if (plugin->GetCreatedDevice(context, name, target, icon) == 0) {
        SetItemText(target_wizard_id::kEdit, name);
        // A device reported with an empty target shows the notAssigned_ text; one with the target
        // "t1" shows "t1".
        SetItemText(target_wizard_id::kDetails, target.empty() ? notAssigned_ : target);
        if (picture != nullptr && !icon.IsNull()) picture->SetImage(icon);
      }
    } else if (newTarget_ || attach_) {
      if (picture != nullptr) picture->SetImage(LoadAppIcon(kTargetIcon, kIconSize, kIconSize));
      SetItemText(target_wizard_id::kEdit, context->GetParameterValue("TargetAlias"));
      SetItemText(target_wizard_id::kDetails, context->GetParameterValue("TargetName"));
    }
  }
  FitPicture();
  WizardPageTemplate::RefreshControls();
}
