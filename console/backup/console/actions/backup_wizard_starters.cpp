// The backup console's wizard starters: the settings each wizard runs with (the wizard name, the
// larger page template, the server's catalogue product) and what follows the run.
#include "console/backup/console/actions/backup_console.h"
#include "console/backup/model/backup_server.h"
#include "console/backup/model/backup_servers_storage.h"
#include "console/backup/model/storage_pool_info.h"
#include "console/backup/model/virtual_host_info.h"
#include "console/controller/devices/wizard_add_device_settings.h"
#include "console/model/lumivane_product_descriptor.h"
#include "console/plugins/loader/plugins_manager.h"
#include "console/services/localization/localization_manager.h"
#include "console/backup/client/facade/backup_facade.h"
#include "console/backup/client/facade/request_records.h"
#include "console/backup/client/quarlen_response.h"
#include "console/model/configuration_manager.h"
#include "console/wizards/coded/backup/wizard_add_dd_device.h"
#include "console/wizards/coded/backup/wizard_add_esx_server.h"
#include "console/wizards/coded/backup/wizard_add_hyperv.h"
#include "console/wizards/coded/backup/wizard_install_package.h"
#include "console/wizards/coded/backup/wizard_machine_backup.h"
#include "console/wizards/coded/backup/wizard_machine_restore.h"
#include "console/wizards/coded/backup/wizard_storage_pool.h"
#include "console/wizards/coded/machine/coded_wizard_sheet.h"
#include "console/wizards/context/wizard_execution_context.h"
#include "console/wizards/controls/wizard_page_control.h"
#include "console/backup/console/actions/backup_wizard_settings.h"
#include "console/model/device.h"
#include "platform/ui/window/messages.h"

namespace {

// The identification text of the backup product in the catalogue.
constexpr char kBackupProductIdentification[] = "Quarlen";
// The port of a backup server the install wizard names by its address alone.
constexpr char kBackupServerPort[] = "9090";

// Every wizard in this file takes its settings from here. An empty product handle is passed on as
// it is, so callers without a descriptor still get settings. The page flags other than the
// device-group one keep their defaults unless OwnPagesOff clears them afterwards.
SharedPtr<WizardAddDeviceSettings> WizardSettingsOf(const SharedPtr<LumivaneProductInfo>& product,
                                                    const char* wizardName) {
  SharedPtr<WizardAddDeviceSettings> settings(new WizardAddDeviceSettings(product));
  settings->SetWizardName(wizardName);
  settings->showDeviceGroupPage = false;
  settings->dialogTemplateId = BackupConsole::kWizardPageTemplate;
  return settings;
}

// Neither the device-group page, the target-name page nor the device pages: the plug-in's
// pages alone.
SharedPtr<WizardAddDeviceSettings> OwnPagesOff(SharedPtr<WizardAddDeviceSettings> settings) {
  // Changes the object the handle points to and returns that same handle, so the call can wrap
  // WizardSettingsOf or BackupWizardSettings in one expression. The device-group page was already
  // turned off by WizardSettingsOf.
  settings->showTargetNamePage = false;
  settings->showDevicePages = false;
  return settings;
}

// The settings of the wizards that run for the backup product rather than for one of its
// servers: its catalogue product and the installer package the console carries (the 64-bit
// one first; none when neither is there).
SharedPtr<WizardAddDeviceSettings> BackupProductWizardSettings(const char* wizardName) {
  // The descriptor comes from the fixed identification text because these wizards may run before
  // any backup server is known. When the text yields no descriptor, the settings are built with an
  // empty product.
  const SharedPtr<LumivaneProductDescriptor> descriptor =
      LumivaneProductDescriptor::ParseIdentification(kBackupProductIdentification);
  SharedPtr<WizardAddDeviceSettings> settings = OwnPagesOff(WizardSettingsOf(
      descriptor.Get() != nullptr ? descriptor->GetProductInfo() : SharedPtr<LumivaneProductInfo>(), wizardName));
  const ConfigurationManager& configuration = GetConfigurationManager();
  // The loop stops at the first installer found, so packageFile is set at most once. With both
  // installers present the pass for false sets the 64-bit path and the pass for true is not
  // reached; with neither, the parameter stays unset.
  for (const bool x86 : {false, true}) {
    if (configuration.IsOrbenilInstallerExist(x86)) {
      settings->SetParameter("packageFile", configuration.GetBackupInstallerPath(x86));
      break;
    }
  }
  return settings;
}

}  // namespace

SharedPtr<WizardAddDeviceSettings> BackupWizardSettings(const BackupServer& server, const char* wizardName,
                                                        const SharedPtr<VirtualHostInfo>& machine) {
  // Unlike the product-wide settings above, the product here is the one the given server reports.
  // The server is a reference and must exist, while its descriptor may be null.
  const SharedPtr<LumivaneProductDescriptor> descriptor = server.GetProductDescriptor();
  SharedPtr<WizardAddDeviceSettings> settings = WizardSettingsOf(
      descriptor.Get() != nullptr ? descriptor->GetProductInfo() : SharedPtr<LumivaneProductInfo>(), wizardName);
  // The plug-in's pages start from the machine the user chose.
  if (machine.Get() != nullptr) settings->SetParameter("machineName", machine->GetFullName());
  return settings;
}

namespace {

// One active pool is enough. Null entries are skipped, and a server with a pool count of 0 gives
// false, as does one whose pools are all inactive.
bool HasActivePool(const BackupServer& server) {
  for (int i = 0; i < server.GetStoragePoolCount(); ++i) {
    const SharedPtr<StoragePoolInfo> pool = server.GetStoragePool(i);
    if (pool.Get() != nullptr && pool->IsActive()) return true;
  }
  return false;
}

}  // namespace

// Picks the server a backup or restore wizard runs for, or returns null after telling the user why
// there is none. A server passed in is not replaced by another when it is disconnected; the search
// for a connected one happens only for a null argument.
SharedPtr<BackupServer> BackupConsole::WizardServer(const SharedPtr<BackupServer>& server) {
  const SharedPtr<BackupServer> chosen =
      server.Get() != nullptr ? server : GetBackupServersStorage().FindNextConnected(-1);
  if (chosen.Get() == nullptr || chosen->GetState() != BackupServer::kStateConnected) {
    ShowError(GetLocalizationManager().GetText("IDS_MSG_ERR_NO_CONNECTED_BACKUP_SERVER"));
    return SharedPtr<BackupServer>();
  }
  // A server without an active pool ends in null whether the user answers yes or no. After yes the
  // pool wizard runs first, but the wizard asked for does not continue, so the user starts it
  // again.
  if (!HasActivePool(*chosen)) {
    if (Confirm(GetLocalizationManager().FormatText("IDS_MSG_QUESTION_CONFIGURE_STORAGE_POOL",
                                                    chosen->GetHostID().GetValueText()))) {
      // The first pool may be inactive, which is the case the pool wizard can set up. If the
      // handle is null, RunConfigureStoragePoolWizard shows its own error instead of opening.
      RunConfigureStoragePoolWizard(chosen, chosen->GetStoragePool(0));
    }
    return SharedPtr<BackupServer>();
  }
  return chosen;
}

// Looks the plug-in up by module id and, when it is absent, shows an error that names the wizard
// through titleKey. Callers check this before anything else, so no server is searched for and no
// pool question appears when the pages could not be shown.
bool BackupConsole::HasBackupPlugin(const char* titleKey) {
  if (GetPluginsManager().HasPlugin(CodedWizardSheet::kBackupPluginModuleId)) return true;
  const LocalizationManager& texts = GetLocalizationManager();
  ShowError(texts.FormatText("IDS_MSG_ERR_BACKUP_PLUGIN_MISSING", texts.GetText(titleKey)));
  return false;
}

void BackupConsole::RunBackupWizard(const SharedPtr<BackupServer>& server,
                                    const SharedPtr<VirtualHostInfo>& machine) {
  if (!HasBackupPlugin("IDS_WIZARD_BACKUP_MACHINE_TITLE")) return;
  const SharedPtr<BackupServer> chosen = WizardServer(server);
  if (chosen.Get() == nullptr) return;
  // The settings are built from the chosen server, not from the argument, which may have been
  // null. The views are refreshed after the dialog however it ended, as its result is not looked
  // at.
  WizardMachineBackup wizard(chosen, BackupWizardSettings(*chosen, "WzCreateBackup", machine), false);
  wizard.DoModal();
  RefreshViews();
}

void BackupConsole::RunRestoreWizard(const SharedPtr<BackupServer>& server,
                                     const SharedPtr<VirtualHostInfo>& machine) {
  if (!HasBackupPlugin("IDS_WIZARD_RESTORE_MACHINE_TITLE")) return;
  const SharedPtr<BackupServer> chosen = WizardServer(server);
  if (chosen.Get() == nullptr) return;
  WizardMachineRestore wizard(chosen, BackupWizardSettings(*chosen, "WzRestoreMachine", machine), false);
  wizard.DoModal();
  RefreshViews();
}

void BackupConsole::RunConfigureStoragePoolWizard(const SharedPtr<BackupServer>& server,
                                                  const SharedPtr<StoragePoolInfo>& pool) {
  if (!HasBackupPlugin("IDS_WIZARD_CONF_STOR_POOL_TITLE")) return;
  // This method can be called directly as well as through WizardServer, so it checks the
  // connection itself. The checks run in the order plug-in, server, pool, and only the first that
  // fails is shown.
  if (server.Get() == nullptr || server->GetState() != BackupServer::kStateConnected) {
    ShowError(GetLocalizationManager().GetText("IDS_MSG_ERR_NO_CONNECTED_BACKUP_SERVER"));
    return;
  }
  if (pool.Get() == nullptr) {
    ShowError(GetLocalizationManager().GetText("IDS_MSG_ERR_STORAGE_POOL_NOT_FOUND"));
    return;
  }
  SharedPtr<WizardAddDeviceSettings> settings =
      OwnPagesOff(BackupWizardSettings(*server, "WzConfigStoragePool", SharedPtr<VirtualHostInfo>()));
  // The host id goes in as a parameter because the wizard's constructor is given the pool and the
  // settings, but not the server.
  settings->SetParameter(WizardExecutionContext::kHostId, server->GetHostID().GetValueText());
  // The plug-in's pages offer the pool's volumes and start from what an active pool holds.
  settings->SetParameter("VolumesInfo", pool->GetVolumesText("#", "|"));
  // An inactive pool has no name, comment or policy to start from, so these parameters are left
  // unset for it. The current volume is the first three characters of the path: D:\Pool gives D:\.
  // A shorter path is taken whole, since substr from position 0 does not throw.
  if (pool->IsActive()) {
    settings->SetParameter("storagePoolName", pool->GetName());
    settings->SetParameter("storagePoolComment", pool->GetDescription());
    settings->SetParameter("keepLastCount", std::to_string(pool->GetPolicy().GetKeepCount()));
    settings->SetParameter("SPCurrentVolume", pool->GetPath().substr(0, 3));
  }
  bool cancelled = false;
  {
    // The inner block destroys the wizard before the server is read again and the views are
    // refreshed. Only the cancel flag outlives it.
    WizardStoragePool wizard(pool, settings, false);
    cancelled = wizard.DoModal() == ui::id::kCancel;
  }
  if (cancelled) return;
  RefreshBackupServer(server);
  RefreshViews();
}

// Both arguments may be null: without a server the product is empty, and without a pool the new
// target is created but not mounted. The check is for the deduplication plug-in, not the backup
// one.
void BackupConsole::RunAddDDTargetWizard(const SharedPtr<BackupServer>& server,
                                         const SharedPtr<StoragePoolInfo>& pool) {
  if (!GetPluginsManager().HasPlugin(WizardAddDDDevice::kDeduplicationPluginModuleId)) {
    ShowError(GetLocalizationManager().GetText("IDS_ERR_MSG_ADD_ADD_TARGET_DENY_BC_NO_PLUGINS_FOUND"));
    return;
  }
  const SharedPtr<LumivaneProductDescriptor> descriptor =
      server.Get() != nullptr ? server->GetProductDescriptor() : SharedPtr<LumivaneProductDescriptor>();
  SharedPtr<WizardAddDeviceSettings> settings = OwnPagesOff(WizardSettingsOf(
      descriptor.Get() != nullptr ? descriptor->GetProductInfo() : SharedPtr<LumivaneProductInfo>(), "WzCreateDDTarget"));
  settings->SetParameter("RunWizardStandalone", "yes");
  settings->SetParameter("createDeviceSynch", "1");
  settings->SetParameter("AsyncAdd", "no");
  std::string target;
  HostID storage;
  {
    WizardAddDDDevice wizard(settings);
    // The target name and storage host must be copied out while the wizard still exists. A
    // cancelled run, or one that ended without a device, returns before any mounting or
    // refreshing.
    if (wizard.DoModal() == ui::id::kCancel || wizard.GetDevice().Get() == nullptr) return;
    target = wizard.GetAddedTargetName();
    storage = wizard.GetServerHostID();
  }
  if (!target.empty() && pool.Get() != nullptr) MountTarget(server, pool, storage, target);
  RefreshViews();
}

// Attaches the target the wizard has just added to the pool. A failure here is shown but nothing
// removes the target again, and the caller still refreshes its views.
void BackupConsole::MountTarget(const SharedPtr<BackupServer>& server, const SharedPtr<StoragePoolInfo>& pool,
                                const HostID& storage, const std::string& target) {
  const std::optional<AttachTargetRequest> request =
      AttachTargetRequest::Make(storage.GetIPAddressText(), target, storage.GetPort().GetValueText());
  const SharedPtr<QuarlenResponse> response = NewResponse();
  // Make gives no value when the address, name and port do not form a request. In that case
  // nothing is sent, so the plain error is shown rather than ReportFailure, which needs a
  // response.
  if (!request) {
    ShowError(GetLocalizationManager().FormatText("IDS_MSG_ERR_DD_TARGET_NOT_MOUNTED", target));
    return;
  }
  // Two results are checked: a nonzero return from the call, and a response that arrived but does
  // not report success.
  if (BackupFacade::AttachTarget(pool, *request, response) != 0 || !response->IsSucceeded()) {
    ReportFailure(server, *response, GetLocalizationManager().FormatText("IDS_MSG_ERR_DD_TARGET_NOT_MOUNTED", target));
    return;
  }
  if (server.Get() != nullptr) RefreshBackupServer(server);
}

void BackupConsole::RunAddESXServerWizard(const SharedPtr<BackupServer>& server) {
  if (!HasBackupPlugin("IDS_WIZARD_ADD_ESX_SERVER_TITLE")) return;
  WizardAddESXServer wizard(server, BackupProductWizardSettings("WzAddESXServer"), false);
  wizard.DoModal();
  // The registration read the backup server again: the tree shows the new ESX server under it.
  RefreshViews();
}

void BackupConsole::RunAddHyperVWizard() {
  if (!HasBackupPlugin("IDS_WIZARD_ADD_HYPERV_TITLE")) return;
  HostID installed;
  {
    WizardAddHyperV wizard(BackupProductWizardSettings("WzAddHyperV"), false);
    if (wizard.DoModal() == ui::id::kCancel) return;
    if (!wizard.IsInstalledSuccessfully() || wizard.GetStorageServerName().empty()) return;
    installed = HostID(wizard.GetStorageServerName());
  }
  AddInstalledBackupServer(installed);
}

// Shared end of the two installation wizards. A server already listed is reused, so a repeated
// installation adds no second entry. A new one joins the storage before the views are refreshed
// and the login starts, so it remains listed if that login fails.
void BackupConsole::AddInstalledBackupServer(const HostID& installed) {
  BackupServersStorage& servers = GetBackupServersStorage();
  SharedPtr<BackupServer> server = servers.FindServer(installed);
  if (server.Get() == nullptr) {
    server.Reset(new BackupServer(installed));
    server->SetProductDescriptor(LumivaneProductDescriptor::ParseIdentification(kBackupProductIdentification));
    server->SetLastLogin("", "");
    server->SetPasswordSaved(true);
    servers.AddServer(server);
  }
  RefreshViews();
  LoginToBackupServer(server, false);
}

// The run can end with a newly installed server or with the address of an existing one in
// existsBackupServer. Cancelling ends the method only when no existing server was named; otherwise
// that server is still added and logged in to.
void BackupConsole::RunInstallBackupServerWizard() {
  if (!HasBackupPlugin("IDS_WIZARD_BACKUP_INSTALLATION_TITLE")) return;
  HostID installed;
  {
    WizardInstallPackage wizard(BackupProductWizardSettings("WzInstallBackup"), false);
    const bool cancelled = wizard.DoModal() == ui::id::kCancel;
    const std::string existing = wizard.GetExecutionContext()->GetParameterValue("existsBackupServer");
    if (cancelled && existing.empty()) return;
    if (wizard.IsInstalledSuccessfully() && !wizard.GetStorageServerName().empty()) {
      installed = HostID(wizard.GetStorageServerName());
    } else if (!existing.empty()) {
      installed = HostID(existing, kBackupServerPort);
    }
  }
  // The host stays empty when the wizard was finished but reported neither a successful
  // installation with a server name nor an existing server.
  if (installed.IsEmpty()) return;
  AddInstalledBackupServer(installed);
}
