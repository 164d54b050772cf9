/*
 * Presents the new target on the last page of a successful run. Localize sets the fixed captions
 * and RefreshControls copies the alias and the name from the execution context, where the wizard's
 * earlier steps have to have left them.
 */
#include "console/wizards/coded/target/wizard_page_add_empty_target_finish.h"

#include "console/wizards/controls/wizard_page_control.h"
#include "console/services/localization/localization_manager.h"
#include "console/wizards/coded/target/target_wizard_templates.h"
#include "console/wizards/context/wizard_execution_context.h"
#include "console/wizards/context/wizard_execution_controller.h"

// The template id matters beyond the layout: the wizard's IsFinalPage recognises the finish page
// by kAddDeviceFinish.
WizardPageAddEmptyTargetFinish::WizardPageAddEmptyTargetFinish()
    : WizardResultPage(target_wizard_template::kAddDeviceFinish, Kind::kFinish) {}

void WizardPageAddEmptyTargetFinish::Localize(const ILanguageDataProvider*) {
  LocalizationManager& texts = GetLocalizationManager();
  SetItemText(target_wizard_id::kTitle, texts.GetText("IDS_WIZARD_ADD_EMPTY_TARGET_TITLE"));
  SetItemText(target_wizard_id::kLabel, texts.GetText("IDS_WIZARD_SELECT_TARGET_ALIAS"));
  SetItemText(target_wizard_id::kDetailsCaption, texts.GetText("IDS_WIZARD_ADD_DEVICE_FINISH_PARAMS_LABEL"));
  SetItemText(target_wizard_id::kFooter, texts.GetText("IDS_WIZARD_ADD_DEVICE_FINISH_NEXT_LABEL"));
}

void WizardPageAddEmptyTargetFinish::RefreshControls() {
  IWizardExecutionController* controller = GetExecutionController();
  // Without a controller or a context the two values stay as they are, but the picture is still
  // fitted and the base class still refreshes.
  if (WizardExecutionContext* context = controller != nullptr ? controller->GetExecutionContext() : nullptr) {
    SetItemText(target_wizard_id::kEdit, context->GetParameterValue("TargetAlias"));
    SetItemText(target_wizard_id::kDetails, context->GetParameterValue("TargetName"));
  }
  FitPicture();
  WizardPageTemplate::RefreshControls();
}
