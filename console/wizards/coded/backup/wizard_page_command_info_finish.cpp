#include "console/wizards/coded/backup/wizard_page_command_info_finish.h"

#include "console/services/localization/localization_manager.h"
#include "console/wizards/coded/backup/wizard_page_config_storage_pool_summary.h"
#include "console/wizards/coded/machine/coded_wizard_templates.h"
#include "console/wizards/coded/target/target_wizard_templates.h"
#include "console/wizards/context/wizard_execution_context.h"
#include "console/wizards/context/wizard_execution_controller.h"
#include "console/wizards/controls/wizard_page_control.h"

WizardPageCommandInfoFinish::WizardPageCommandInfoFinish(int templateId, const Texts& texts)
    : WizardResultPage(templateId, Kind::kFinish), texts_(texts) {
  RegisterCodedWizardTemplates();
}

void WizardPageCommandInfoFinish::Localize(const ILanguageDataProvider*) {
  const LocalizationManager& texts = GetLocalizationManager();
  SetItemText(target_wizard_id::kTitle, texts.GetText(texts_.titleKey));
  SetItemText(target_wizard_id::kLabel, "");
  SetItemText(target_wizard_id::kDetailsCaption, texts.GetText(texts_.detailsCaptionKey));
  SetItemText(target_wizard_id::kFooter, texts.GetText(texts_.footerKey));
}

std::string WizardPageCommandInfoFinish::Report(const WizardExecutionContext& context) const {
  return context.GetParameterValue(kReportParameter);
}

void WizardPageCommandInfoFinish::RefreshControls() {
  if (WizardExecutionContext* context = GetContext()) SetItemText(target_wizard_id::kDetails, Report(*context));
  FitPicture();
  WizardPageTemplate::RefreshControls();
}

WizardPageBackupFinish::WizardPageBackupFinish(int templateId)
    : WizardPageCommandInfoFinish(templateId, {"IDS_WIZARD_BACKUP_FINISH_HEADER", "IDS_WIZARD_BACKUP_FINISH_DETAILS_CAPTION",
                                               "IDS_WIZARD_BACKUP_FINISH_BUTTON_CAPTION"}) {}

WizardPageRestoreFinish::WizardPageRestoreFinish()
    : WizardPageCommandInfoFinish(coded_wizard_template::kFinish,
                                  {"IDS_WIZARD_RESTORE_FINISH_HEADER", "IDS_WIZARD_RESTORE_FINISH_DETAILS_CAPTION",
                                   "IDS_WIZARD_RESTORE_FINISH_BUTTON_CAPTION"}) {}

WizardPageAddESXServerFinish::WizardPageAddESXServerFinish()
    : WizardPageCommandInfoFinish(coded_wizard_template::kFinish,
                                  {"IDS_WIZARD_ADD_ESX_FINISH_HEADER", "IDS_WIZARD_ADD_ESX_FINISH_DETAILS_CAPTION",
                                   "IDS_WIZARD_ADD_ESX_FINISH_BUTTON_CAPTION"}) {}

bool WizardPageAddESXServerFinish::OnInitDialog() {
  if (!WizardPageCommandInfoFinish::OnInitDialog()) return false;
  PlaceFooterBelowDetails();
  return true;
}

WizardPageInstallPackageFinish::WizardPageInstallPackageFinish()
    : WizardPageCommandInfoFinish(coded_wizard_template::kFinish,
                                  {"IDS_WIZARD_BACKUP_INSTALLATION_FINISH_HEADER",
                                   "IDS_WIZARD_BACKUP_INSTALLATION_FINISH_DETAILS_CAPTION",
                                   "IDS_WIZARD_BACKUP_INSTALLATION_FINISH_BUTTON_CAPTION"}) {}

WizardPageConfigStoragePoolFinish::WizardPageConfigStoragePoolFinish()
    : WizardPageCommandInfoFinish(coded_wizard_template::kFinish,
                                  {"IDS_WIZARD_CONF_STOR_POOL_FINISH_HEADER", "IDS_WIZARD_CONF_STOR_POOL_FINISH_DETAILS_CAPTION",
                                   "IDS_WIZARD_CONF_STOR_POOL_FINISH_BUTTON_CAPTION"}) {}

std::string WizardPageConfigStoragePoolFinish::Report(const WizardExecutionContext& context) const {
  const std::string error = context.GetParameterValue(WizardPageConfigStoragePoolSummary::kErrorParameter);
  return !error.empty() ? error : GetLocalizationManager().GetText("IDS_WIZARD_CONF_STOR_POOL_FINISH_RESULT_SUCCESS");
}

WizardPageAddHyperVFinish::WizardPageAddHyperVFinish()
    : WizardPageCommandInfoFinish(coded_wizard_template::kFinish,
                                  {"IDS_WIZARD_ADD_HYPERV_FINISH_HEADER", "IDS_WIZARD_ADD_HYPERV_FINISH_BUTTON_CAPTION",
                                   "IDS_WIZARD_ADD_HYPERV_FINISH_DETAILS_CAPTION"}) {}
