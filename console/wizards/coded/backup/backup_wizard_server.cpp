#include "console/wizards/coded/backup/backup_wizard_server.h"

#include <memory>
#include <string>

#include "console/backup/model/backup_server.h"
#include "console/backup/model/backup_servers_storage.h"
#include "console/backup/model/storage_pool_info.h"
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

namespace {

template <class Object>
SharedPtr<Object> KeptObject(const WizardExecutionContext::WizardObject& kept) {
  const auto* held = static_cast<const SharedPtr<Object>*>(kept.get());
  return held != nullptr ? *held : SharedPtr<Object>();
}

template <class Object>
WizardExecutionContext::WizardObject KeepObject(const SharedPtr<Object>& object) {
  return std::make_shared<SharedPtr<Object>>(object);
}

}  // namespace

void SetWizardBackupServer(WizardExecutionContext& context, const SharedPtr<BackupServer>& server) {
  context.SetBackupWizardObject(KeepObject(server));
}

SharedPtr<BackupServer> GetWizardBackupServer(const WizardExecutionContext& context) {
  return KeptObject<BackupServer>(context.GetBackupWizardObject());
}

void SetWizardStoragePool(WizardExecutionContext& context, const SharedPtr<StoragePoolInfo>& pool) {
  context.SetPoolWizardObject(KeepObject(pool));
}

SharedPtr<StoragePoolInfo> GetWizardStoragePool(const WizardExecutionContext& context) {
  return KeptObject<StoragePoolInfo>(context.GetPoolWizardObject());
}
