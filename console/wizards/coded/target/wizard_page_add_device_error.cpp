/*
 * Fills the error page from two sources, the execution context and the run's plug-in. Localize
 * writes the page's own title and label, and RefreshControls then writes over the same items with
 * whatever the plug-in supplies. The message in the context is set by the step that failed, so it
 * has to be there before the page is refreshed.
 */
#include "console/wizards/coded/target/wizard_page_add_device_error.h"

#include "console/wizards/controls/wizard_page_control.h"
#include <string>

#include "console/plugins/loader/plugin.h"
#include "console/services/localization/localization_manager.h"
#include "console/wizards/coded/target/target_wizard_templates.h"
#include "console/wizards/context/wizard_execution_context.h"
#include "console/wizards/context/wizard_execution_controller.h"

WizardPageAddDeviceError::WizardPageAddDeviceError(int templateId) : WizardResultPage(templateId, Kind::kSummary) {
  // The last page: Next would only run the failed work again.
  SetButtonSwitches(1, 0, 1);
}

// The footer is not set here; it gets text only when the plug-in gives a bottom line.
void WizardPageAddDeviceError::Localize(const ILanguageDataProvider*) {
  SetItemText(target_wizard_id::kTitle, GetTitle());
  SetItemText(target_wizard_id::kLabel, GetLocalizationManager().GetText("IDS_WIZARD_ADD_DEVICE_ERROR_DEVICE_LABEL"));
}

void WizardPageAddDeviceError::RefreshControls() {
  IWizardExecutionController* controller = GetExecutionController();
  if (WizardExecutionContext* context = controller != nullptr ? controller->GetExecutionContext() : nullptr) {
    std::string message = context->GetParameterValue(kErrorMessageParameter);
    std::string pluginMessage;
    std::string title;
    std::string label;
    std::string bottom;
    ui::Image icon;
    IPlugin* plugin = context->GetPlugin();
    // A result of 0 means the plug-in has error details. Each empty string, like a null icon,
    // leaves the item as it is, so a plug-in may replace the title alone.
    if (plugin != nullptr && plugin->GetErrorInfo(context, pluginMessage, title, label, bottom, icon) == 0) {
      auto* picture = dynamic_cast<ui::Picture*>(GetDlgItem(target_wizard_id::kIcon));
      if (picture != nullptr && !icon.IsNull()) picture->SetImage(icon);
      if (!title.empty()) SetItemText(target_wizard_id::kTitle, title);
      if (!label.empty()) SetItemText(target_wizard_id::kLabel, label);
      if (!bottom.empty()) SetItemText(target_wizard_id::kFooter, bottom);
    }
    // The failure the wizard recorded comes first; the plug-in's own text stands in for none.
    if (message.empty()) message = pluginMessage;
    // With "A" in the context and "B" from the plug-in the box shows A; with an empty context it
    // shows B; with neither, it is left untouched.
    if (!message.empty()) SetItemText(target_wizard_id::kDetails, ShownValue(message, kMaxShownMessage));
  }
  FitPicture();
  WizardPageTemplate::RefreshControls();
}
