/*
 * Puts the control device's own title and device label on the add-device finish page.
 */
#include "console/wizards/coded/machine/wizard_page_add_control_device_finish.h"

#include "console/services/localization/localization_manager.h"
#include "console/wizards/coded/target/target_wizard_templates.h"

void WizardPageAddControlDeviceFinish::Localize(const ILanguageDataProvider* provider) {
  // Must run first: the base writes the same two items and would otherwise overwrite the texts set
  // below.
  WizardPageAddLSFSDeviceFinish::Localize(provider);
  LocalizationManager& texts = GetLocalizationManager();
  SetItemText(target_wizard_id::kTitle, texts.GetText("IDS_WIZARD_ADD_CONTROL_DEVICE_FINISH_HEADER"));
  SetItemText(target_wizard_id::kLabel, texts.GetText("IDS_WIZARD_ADD_CONTROL_DEVICE_DEVICE_LABEL"));
}
