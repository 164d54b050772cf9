// The backup console's wizard starters: the settings each wizard runs with (the wizard name, the
// larger page template, the server's catalogue product) and what follows the run.
#include "console/backup/console/actions/backup_console.h"
#include "console/backup/model/backup_server.h"
#include "console/backup/model/backup_servers_storage.h"
#include "console/backup/model/storage_pool_info.h"
#include "console/backup/model/virtual_host_info.h"
#include "console/model/lumivane_product_descriptor.h"
#include "console/services/localization/localization_manager.h"
#include "console/wizards/coded/backup/wizard_machine_backup.h"
#include "console/wizards/coded/backup/wizard_machine_restore.h"
#include "console/wizards/coded/bases/wizard_add_device_settings.h"
#include "console/backup/console/actions/backup_wizard_settings.h"

namespace {

}  // namespace

SharedPtr<WizardAddDeviceSettings> BackupWizardSettings(const BackupServer& server, const char* wizardName,
                                                        const SharedPtr<VirtualHostInfo>& machine) {
  const SharedPtr<LumivaneProductDescriptor> descriptor = server.GetProductDescriptor();
  SharedPtr<WizardAddDeviceSettings> settings(new WizardAddDeviceSettings(
      descriptor.Get() != nullptr ? descriptor->GetProductInfo() : SharedPtr<LumivaneProductInfo>()));
  settings->SetWizardName(wizardName);
  settings->showDeviceGroupPage = false;
  settings->dialogTemplateId = BackupConsole::kWizardPageTemplate;
  // The plug-in's pages start from the machine the user chose.
  if (machine.Get() != nullptr) settings->SetParameter("machineName", machine->GetFullName());
  return settings;
}

namespace {

bool HasActivePool(const BackupServer& server) {
  for (int i = 0; i < server.GetStoragePoolCount(); ++i) {
    const SharedPtr<StoragePoolInfo> pool = server.GetStoragePool(i);
    if (pool.Get() != nullptr && pool->IsActive()) return true;
  }
  return false;
}

}  // namespace

SharedPtr<BackupServer> BackupConsole::WizardServer(const SharedPtr<BackupServer>& server) {
  const SharedPtr<BackupServer> chosen =
      server.Get() != nullptr ? server : GetBackupServersStorage().FindNextConnected(-1);
  if (chosen.Get() == nullptr || chosen->GetState() != BackupServer::kStateConnected) {
    ShowError(GetLocalizationManager().GetText("IDS_MSG_ERR_NO_CONNECTED_BACKUP_SERVER"));
    return SharedPtr<BackupServer>();
  }
  if (!HasActivePool(*chosen)) {
    if (Confirm(GetLocalizationManager().FormatText("IDS_MSG_QUESTION_CONFIGURE_STORAGE_POOL",
                                                    chosen->GetHostID().GetValueText()))) {
      RunConfigureStoragePoolWizard(chosen, chosen->GetStoragePool(0));
    }
    return SharedPtr<BackupServer>();
  }
  return chosen;
}

void BackupConsole::RunBackupWizard(const SharedPtr<BackupServer>& server,
                                    const SharedPtr<VirtualHostInfo>& machine) {
  const SharedPtr<BackupServer> chosen = WizardServer(server);
  if (chosen.Get() == nullptr) return;
  WizardMachineBackup wizard(chosen, BackupWizardSettings(*chosen, "WzCreateBackup", machine), false);
  wizard.DoModal();
  RefreshViews();
}

void BackupConsole::RunRestoreWizard(const SharedPtr<BackupServer>& server,
                                     const SharedPtr<VirtualHostInfo>& machine) {
  const SharedPtr<BackupServer> chosen = WizardServer(server);
  if (chosen.Get() == nullptr) return;
  WizardMachineRestore wizard(chosen, BackupWizardSettings(*chosen, "WzRestoreMachine", machine), false);
  wizard.DoModal();
  RefreshViews();
}

void BackupConsole::WizardNotAvailable(const char* name) {
  ShowError(GetLocalizationManager().FormatText("IDS_MSG_ERR_BACKUP_WIZARD_NOT_AVAILABLE", name));
}

void BackupConsole::RunConfigureStoragePoolWizard(const SharedPtr<BackupServer>&,
                                                  const SharedPtr<StoragePoolInfo>&) {
  WizardNotAvailable("WzConfigStoragePool");
}

void BackupConsole::RunAddDDTargetWizard(const SharedPtr<BackupServer>&, const SharedPtr<StoragePoolInfo>&) {
  WizardNotAvailable("WzCreateDDTarget");
}

void BackupConsole::RunAddESXServerWizard(const SharedPtr<BackupServer>&) {
  WizardNotAvailable("WzAddESXServer");
}

void BackupConsole::RunAddHyperVWizard() { WizardNotAvailable("WzAddHyperV"); }

void BackupConsole::RunInstallBackupServerWizard() { WizardNotAvailable("WzInstallBackup"); }
