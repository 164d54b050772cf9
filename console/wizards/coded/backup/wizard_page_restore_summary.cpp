#include "console/wizards/coded/backup/wizard_page_restore_summary.h"

#include <string>

#include "console/backup/model/backup_server.h"
#include "console/services/localization/localization_manager.h"
#include "console/wizards/coded/backup/backup_wizard_server.h"
#include "console/wizards/coded/backup/wizard_page_command_info_finish.h"
#include "console/wizards/coded/machine/coded_wizard_templates.h"
#include "console/wizards/coded/target/target_wizard_templates.h"
#include "console/wizards/context/wizard_execution_context.h"
#include "console/wizards/context/wizard_execution_controller.h"
#include "console/wizards/controls/wizard_page_control.h"

WizardPageRestoreSummary::WizardPageRestoreSummary()
    : WizardResultPage(coded_wizard_template::kSummary, Kind::kSummary) {
  RegisterCodedWizardTemplates();
}

void WizardPageRestoreSummary::Localize(const ILanguageDataProvider*) {
  const LocalizationManager& texts = GetLocalizationManager();
  SetItemText(target_wizard_id::kTitle, texts.GetText("IDS_WIZARD_RESTORE_SETTINGS"));
  SetItemText(coded_wizard_id::kSummaryLabel, "");
  SetItemText(target_wizard_id::kFooter, texts.GetText("IDS_WIZARD_RESTORE_SUMMARY_FOOTER"));
}

void WizardPageRestoreSummary::RefreshControls() {
  FitPicture();
  WizardPageTemplate::RefreshControls();
}

WizardStepResult WizardPageRestoreSummary::GetNextStep() {
  WizardExecutionContext* context = GetContext();
  if (context == nullptr) return WizardStepResult::Success();
  WizardStepResult refusal;
  const SharedPtr<BackupServer> server = FindWizardBackupServer(*context, refusal);
  if (server.Get() == nullptr) return refusal;
  std::string report;
  if (server->FindVirtualMachine(context->GetParameterValue("MachineGUID")).Get() == nullptr) {
    report = "Failed! Machine was not found";
  } else {
    // The backup transport's job start is not part of this console yet.
    report = GetLocalizationManager().GetText("IDS_WIZARD_BACKUP_JOB_START_NOT_AVAILABLE");
  }
  context->SetParameterValue(WizardPageCommandInfoFinish::kReportParameter, report);
  return WizardStepResult::Success();
}
