#include "console/wizards/coded/backup/backup_wizard_server.h"

#include <string>

#include "console/backup/model/backup_servers_storage.h"
#include "console/services/localization/localization_manager.h"
#include "console/wizards/coded/backup/wizard_page_command_info_finish.h"
#include "console/wizards/context/wizard_execution_context.h"
#include "console/wizards/controls/wizard_page_control.h"

SharedPtr<BackupServer> FindWizardBackupServer(WizardExecutionContext& context, WizardStepResult& refusal) {
  SharedPtr<BackupServer> server =
      GetBackupServersStorage().FindServerByAddress(context.GetParameterValue("currentBackupServer"));
  if (server.Get() == nullptr) {
    const std::string report = GetLocalizationManager().GetText("IDS_WIZARD_ADD_ESX_FINISH_RESULT_STOR_SERVER_NOT_FOUND");
    context.SetParameterValue(WizardPageCommandInfoFinish::kReportParameter, report);
    refusal = WizardStepResult::Failure(report, "", WizardStepResult::kStay);
  }
  return server;
}
