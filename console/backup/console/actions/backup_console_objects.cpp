// The backup console's operations on the objects a backup server holds: machines (clone,
// removal), archives (the actions run from them, removal), agents' logs and ESX servers.
#include <fstream>
#include <sys/stat.h>

#include "console/backup/client/facade/backup_facade.h"
#include "console/backup/client/facade/job_parameters.h"
#include "console/backup/client/quarlen_response.h"
#include "console/backup/console/actions/backup_console.h"
#include "console/backup/model/archive.h"
#include "console/backup/model/backup_server.h"
#include "console/backup/model/brevisk_log_receiver.h"
#include "console/backup/model/esx_server.h"
#include "console/backup/model/storage_pool_info.h"
#include "console/backup/model/virtual_host_info.h"
#include "console/backup/model/backup_servers_storage.h"
#include "console/controller/console_front_controller.h"
#include "console/controller/console_views.h"
#include "console/model/configuration_manager.h"
#include "console/services/localization/localization_manager.h"
#include "console/services/log_manager.h"

namespace {

// The pool of the server that holds the archive (an increment: its base image); empty when
// none does.
SharedPtr<StoragePoolInfo> PoolOf(const BackupServer& server, const Archive& archive) {
  const Archive* base = archive.GetParent() != nullptr ? archive.GetParent() : &archive;
  for (int i = 0; i < server.GetStoragePoolCount(); ++i) {
    const SharedPtr<StoragePoolInfo> pool = server.GetStoragePool(i);
    if (pool.Get() == nullptr) continue;
    const SharedPtr<ArchiveList> archives = pool->GetArchives();
    if (archives.Get() == nullptr) continue;
    // The pools are read anew at every refresh: an archive shown before one is found again by
    // its key and path.
    for (const SharedPtr<Archive>& held : *archives) {
      if (held.Get() == base || (held.Get() != nullptr && held->IsKey(base->GetKey()) && held->GetPath() == base->GetPath())) {
        return pool;
      }
    }
  }
  return SharedPtr<StoragePoolInfo>();
}

// The question key and the job of each archive mode.
struct ArchiveMode {
  const char* question;
  backup_jobs::ArchiveAction action;
};
constexpr ArchiveMode kArchiveModes[] = {
    {"IDS_MSG_QUESTION_TEST_ARCHIVE", backup_jobs::ArchiveAction::kTest},
    {"IDS_MSG_QUESTION_RESTORE_ARCHIVE", backup_jobs::ArchiveAction::kRestore},
    {"IDS_MSG_QUESTION_SANDBOX_ARCHIVE", backup_jobs::ArchiveAction::kSandbox},
    {"IDS_MSG_QUESTION_RUN_FROM_ARCHIVE", backup_jobs::ArchiveAction::kRun},
};

}  // namespace

bool BackupConsole::CloneMachine(const SharedPtr<BackupServer>& server,
                                 const SharedPtr<VirtualHostInfo>& machine) {
  if (server.Get() == nullptr || machine.Get() == nullptr) return false;
  if (!Confirm(GetLocalizationManager().FormatText("IDS_CONSOLE_PAGE_QUESTION_CLONE_MACHINE",
                                                   machine->GetName()))) {
    return false;
  }
  const SharedPtr<QuarlenResponse> response = NewResponse();
  if (BackupFacade::CloneMachine(server, machine, false, response) != 0 || !response->IsSucceeded()) {
    ReportFailure(server, *response,
                  GetLocalizationManager().FormatText("IDS_MSG_ERR_MACHINE_NOT_CLONED", machine->GetName()));
    return false;
  }
  RefreshViews();
  return true;
}

bool BackupConsole::RemoveMachine(const SharedPtr<BackupServer>& server,
                                  const SharedPtr<VirtualHostInfo>& machine) {
  if (server.Get() == nullptr || machine.Get() == nullptr) return false;
  if (!Confirm(GetLocalizationManager().FormatText("IDS_MSG_QUESTION_REMOVE_MACHINE", machine->GetName()))) {
    return false;
  }
  const SharedPtr<QuarlenResponse> response = NewResponse();
  if (BackupFacade::ControlMachine(server, machine, VirtualHostInfo::kActionRemove, response) != 0 ||
      !response->IsSucceeded()) {
    ReportFailure(server, *response,
                  GetLocalizationManager().FormatText("IDS_MSG_ERR_MACHINE_NOT_REMOVED", machine->GetName()));
    return false;
  }
  RefreshViews();
  return true;
}

bool BackupConsole::RunArchiveAction(const SharedPtr<Archive>& archive,
                                     const SharedPtr<BackupServer>& server, int mode) {
  if (archive.Get() == nullptr || server.Get() == nullptr || mode < 0 ||
      mode >= static_cast<int>(std::size(kArchiveModes))) {
    return false;
  }
  const ArchiveMode& chosen = kArchiveModes[mode];
  if (!Confirm(GetLocalizationManager().FormatText(chosen.question, archive->GetName()))) return false;
  const SharedPtr<VirtualHostInfo> machine = server->FindVirtualMachine(archive->GetMachineName() +
                                                                        "@" + archive->GetHostName());
  const backup_jobs::BuiltJob job = backup_jobs::FromArchive(*server, *archive, machine, chosen.action, true);
  if (!job.record) {
    ShowError(job.error);
    return false;
  }
  const SharedPtr<QuarlenResponse> response = NewResponse();
  if (BackupFacade::StartJob(server, *job.record, job.agent, response) != 0 || !response->IsSucceeded()) {
    ReportFailure(server, *response, GetLocalizationManager().GetText("IDS_MSG_ERR_BACKUP_JOB_NOT_STARTED"));
    return false;
  }
  RefreshViews();
  return true;
}

bool BackupConsole::RemoveArchive(const SharedPtr<Archive>& archive,
                                  const SharedPtr<BackupServer>& server) {
  if (archive.Get() == nullptr || server.Get() == nullptr) return false;
  if (!Confirm(GetLocalizationManager().FormatText("IDS_MSG_QUESTION_REMOVE_ARCHIVE", archive->GetName()))) {
    return false;
  }
  const SharedPtr<StoragePoolInfo> pool = PoolOf(*server, *archive);
  if (pool.Get() == nullptr) {
    ShowError(GetLocalizationManager().FormatText("IDS_MSG_ERR_ARCHIVE_NOT_REMOVED", archive->GetName()));
    return false;
  }
  const SharedPtr<QuarlenResponse> response = NewResponse();
  if (BackupFacade::DeleteObject(server, pool->GetClientID(), archive->GetPath(), response) != 0 ||
      !response->IsSucceeded()) {
    ReportFailure(server, *response,
                  GetLocalizationManager().FormatText("IDS_MSG_ERR_ARCHIVE_NOT_REMOVED", archive->GetName()));
    return false;
  }
  RefreshBackupServer(server);
  RefreshViews();
  return true;
}

std::string BackupConsole::GetAgentLog(const SharedPtr<BackupServer>& server, uint32_t agentId,
                                       const std::string& path) {
  if (server.Get() == nullptr) return {};
  const SharedPtr<BreviskLogReceiver> receiver(new BreviskLogReceiver());
  const SharedPtr<QuarlenResponse> response = NewResponse();
  const bool answered = BackupFacade::GetClientLogs(server, agentId, receiver, response) == 0 &&
                        response->IsSucceeded();
  const SharedPtr<BreviskLogReceiver::LogData> data = receiver->GetData();
  if (!answered && response->GetStatus() == QuarlenResponse::kStatusNotSent && response->GetMessage().empty()) {
    // The connection is gone: the server is shown lost, not a log that failed.
    BackupServerLostConnection(server->GetHostID(), true);
    return {};
  }
  if (!answered || data.Get() == nullptr) {
    const std::string why = response->GetStatus() == QuarlenResponse::kStatusTimedOut
                                ? GetLocalizationManager().GetText("IDS_ERR_MSG_QUARLEN_RESPONSE_TIMEOUT")
                                : GetLocalizationManager().FormatText("IDS_MSG_ERR_GET_AGENT_LOG",
                                                                      response->GetMessage());
    ShowError(why);
    return {};
  }
  std::string target = path;
  if (target.empty()) {
    const std::string folder = GetConfigurationManager().GetConsoleLogFolder();
    mkdir(folder.c_str(), 0700);
    target = folder + "tmp.log";
  }
  std::ofstream file(target, std::ios::binary | std::ios::trunc);
  file.write(reinterpret_cast<const char*>(data->data()), static_cast<std::streamsize>(data->size()));
  if (!file.flush()) {
    ShowError(GetLocalizationManager().FormatText("IDS_MSG_ERR_GET_AGENT_LOG", target));
    return {};
  }
  return target;
}

bool BackupConsole::AttachESXToStorageServer(const SharedPtr<BackupServer>& server,
                                             const SharedPtr<ESXServer>& esx) {
  if (server.Get() == nullptr || esx.Get() == nullptr) return false;
  const SharedPtr<QuarlenResponse> response = NewResponse();
  if (BackupFacade::RegisterESXServer(server, esx, response) != 0 || !response->IsSucceeded()) {
    if (response->GetStatus() == QuarlenResponse::kStatusTimedOut) {
      ShowError(GetLocalizationManager().GetText("IDS_ERR_MSG_QUARLEN_RESPONSE_TIMEOUT"));
    } else if (response->GetStatus() == QuarlenResponse::kStatusNotSent && response->GetMessage().empty()) {
      BackupServerLostConnection(server->GetHostID(), true);
    }
    GetLogManager().LogError(0, "AttachESXToStorageServer>> %s refused: %s", esx->GetIPAddress().c_str(),
                             response->GetMessage().c_str());
    return false;
  }
  RefreshBackupServer(server);
  RefreshViews();
  if (IConsoleTreeViewController* tree = controller_.GetTreeViewController()) {
    tree->SelectEsxServer(server->GetHostID(), esx->GetHostID());
  }
  return true;
}

bool BackupConsole::RemoveESXServer(const SharedPtr<ESXServer>& esx) {
  if (esx.Get() == nullptr) return false;
  const SharedPtr<BackupServer> server = GetBackupServersStorage().FindServer(esx->GetBackupServerHostID());
  if (server.Get() == nullptr) return false;
  if (!Confirm(GetLocalizationManager().FormatText("IDS_MSG_QUESTION_REMOVE_ESX_SERVER", esx->GetName()))) {
    return false;
  }
  const SharedPtr<QuarlenResponse> response = NewResponse();
  if (BackupFacade::UnregisterESXServer(server, esx, response) != 0 || !response->IsSucceeded()) {
    ReportFailure(server, *response,
                  GetLocalizationManager().FormatText("IDS_MSG_ERR_ESX_NOT_REMOVED", esx->GetName()));
    return false;
  }
  RefreshBackupServer(server);
  RefreshViews();
  return true;
}
