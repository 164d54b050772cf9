#include "console/tree/snapin_machines.h"

#include <cstdio>

#include "console/backup/model/archive.h"
#include "console/backup/model/backup_server.h"
#include "console/backup/model/backup_servers_storage.h"
#include "console/backup/model/job_info.h"
#include "console/backup/model/virtual_host_info.h"
#include "console/controller/backup_operations.h"
#include "console/controller/snapins_storage.h"
#include "console/services/localization/localization_manager.h"
#include "platform/ui/menu/menu.h"

namespace {

constexpr uint32_t kHostTypeEsxManaged = 11;
constexpr uint32_t kStateOnline = 2;
constexpr uint32_t kStateOffline = 3;
constexpr uint32_t kStatePaused = 32768;
constexpr uint32_t kStateSuspended = 32769;
// An address text this short names no address the remote desktop reaches.
constexpr std::size_t kShortestAddress = 3;

// The machine action of each command (1 start ... 7 resume).
int ActionOf(unsigned command) {
  switch (command) {
    case SnapinMachine::kStartCommand: return 1;
    case SnapinMachine::kStopCommand: return 2;
    case SnapinMachine::kShutDownCommand: return 3;
    case SnapinMachine::kResetCommand: return 4;
    case SnapinMachine::kPauseCommand: return 5;
    case SnapinMachine::kSuspendCommand: return 6;
    case SnapinMachine::kResumeCommand: return 7;
    default: return 0;
  }
}

std::string OrReceiving(const std::string& text) {
  return text.empty() ? GetLocalizationManager().GetText("IDS_FIELD_STATUS_RECEIVING") : text;
}

}  // namespace

SharedPtr<ArchiveList> MachineArchives(const SharedPtr<BackupServer>& server, const std::string& machineKey) {
  if (server.Get() != nullptr) {
    if (SharedPtr<ArchiveList> archives = server->GetBaseImages(machineKey); archives.Get() != nullptr) return archives;
  }
  return SharedPtr<ArchiveList>(new ArchiveList());
}

SharedPtr<BackupServer> FindServerOfMachine(const std::string& machineKey) {
  BackupServersStorage& servers = GetBackupServersStorage();
  for (int i = 0; i < servers.GetCount(); ++i) {
    const SharedPtr<BackupServer> server = servers.GetServer(i);
    if (server.Get() != nullptr && server->FindVirtualMachine(machineKey).Get() != nullptr) return server;
  }
  return {};
}

SnapinMachine::SnapinMachine(const SharedPtr<BackupServer>& server, const SharedPtr<VirtualHostInfo>& machine)
    : SnapinBackupItem({kMachine, 33407, 33406, 33410, nullptr}, server) {
  SetVirtualHost(machine);
}

void SnapinMachine::Localize(int) {
  if (GetVirtualHost().Get() != nullptr) SetName(GetVirtualHost()->GetName());
}

std::string SnapinMachine::GetFieldValue(const std::string& key) const {
  const SharedPtr<VirtualHostInfo>& machine = GetVirtualHost();
  if (machine.Get() == nullptr) return {};
  if (key == "MACHINE_NAME") return machine->GetName();
  if (key == "MACHINE_PATH") return machine->GetPath();
  if (key == "HYPERVISOR_NAME") return machine->GetHypervisorName();
  if (key == "MACHINE_OS") return OrReceiving(machine->GetOS());
  if (key == "MACHINE_IP") return OrReceiving(machine->GetIPAddress());
  if (key == "MACHINE_STATUS") return machine->GetStateText();
  if (key == "MACHINE_MEMORY") return std::to_string(static_cast<int32_t>(machine->GetMemory()));
  if (key == "SNAPIN_FIELD_MACHINE_FULL_SIZE") {
    const double gigabytes = static_cast<double>(machine->GetFullSize()) / 1024 / 1024 / 1024;
    char number[64];
    std::snprintf(number, sizeof number, "%4.1f", gigabytes);
    return std::string(number) + " " + GetLocalizationManager().GetText("IDS_TYPE_PRESENTATION_GB");
  }
  return {};
}

int SnapinMachine::GetChildren(std::vector<SharedPtr<SnapinItem>>& children, int) const {
  if (GetVirtualHost().Get() == nullptr) return static_cast<int>(children.size());
  const SharedPtr<ArchiveList> archives = MachineArchives(GetBackupServer(), GetVirtualHost()->GetMachineKey());
  for (const SharedPtr<Archive>& archive : *archives) {
    if (archive.Get() != nullptr) {
      children.push_back(GetSnapinsStorage().CreateArchiveItem(archive, {}, GetBackupServer()));
    }
  }
  return static_cast<int>(children.size());
}

bool SnapinMachine::IsEqual(const SharedPtr<SnapinItem>& other) const {
  return other.Get() != nullptr && other->GetKind() == kMachine && other->GetVirtualHost().Get() != nullptr &&
         GetVirtualHost().Get() != nullptr && GetVirtualHost()->IsFullName(other->GetVirtualHost()->GetFullName());
}

void SnapinMachine::AdjustMenu(ui::Menu& popup) const {
  for (unsigned command : {kStartCommand, kStopCommand, kShutDownCommand, kResetCommand, kPauseCommand,
                           kSuspendCommand, kResumeCommand, kRemoteDesktopCommand, kRestoreCommand, kRemoveCommand}) {
    GrayEntry(popup, command);
  }
  const SharedPtr<VirtualHostInfo>& machine = GetVirtualHost();
  if (machine.Get() == nullptr) return;
  const auto enable = [&popup](unsigned command) { popup.EnableById(static_cast<int>(command), true); };
  const uint32_t state = machine->GetState();
  const bool addressed = machine->GetIPAddress().size() > kShortestAddress;
  if (state == kStateOffline) {
    enable(kStartCommand);
    enable(kRemoveCommand);
  } else if (state == kStateOnline) {
    enable(kStopCommand);
    if (addressed) enable(kRemoteDesktopCommand);
    if (machine->GetHostType() != kHostTypeEsxManaged) {
      for (unsigned command : {kShutDownCommand, kResetCommand, kPauseCommand, kSuspendCommand}) enable(command);
    }
  } else if ((state == kStatePaused || state == kStateSuspended) && machine->GetHostType() != kHostTypeEsxManaged) {
    enable(kResumeCommand);
  }
  if (!MachineArchives(GetBackupServer(), machine->GetFullName())->empty()) enable(kRestoreCommand);
}

bool SnapinMachine::IsJobRunning() const {
  const SharedPtr<VirtualHostInfo>& machine = GetVirtualHost();
  if (machine.Get() == nullptr) return false;
  const SharedPtr<BackupServer> server = FindServerOfMachine(machine->GetFullName());
  if (server.Get() == nullptr) return false;
  bool backup = false;
  bool restore = false;
  const SharedPtr<JobList> jobs = server->GetJobs();
  if (jobs.Get() == nullptr) return false;
  for (const SharedPtr<JobInfo>& job : *jobs) {
    if (job.Get() == nullptr || job->GetMachineIdentifier() != machine->GetFullName()) continue;
    backup = backup || job->GetJobType() == 1;
    restore = restore || job->GetJobType() == 2;
  }
  if (backup) ShowBackupItemError("IDS_ERR_MSG_BACKUP_JOB_ALREADY_RUN");
  else if (restore) ShowBackupItemError("IDS_ERR_MSG_RESTORE_JOB_ALREADY_RUN");
  return backup || restore;
}

void SnapinMachine::RunCommand(unsigned commandId) {
  const SharedPtr<BackupServer>& server = GetBackupServer();
  const SharedPtr<VirtualHostInfo>& machine = GetVirtualHost();
  const std::shared_ptr<BackupOperations> operations = BackupOps();
  if (const int action = ActionOf(commandId); action != 0) {
    operations->RunMachineAction(server, machine, action);
    return;
  }
  switch (commandId) {
    case kRemoteDesktopCommand: operations->OpenRemoteDesktop(server, machine); break;
    case kRemoveCommand:
      if (operations->RemoveMachine(server, machine) && server.Get() != nullptr) RefreshBackupPages();
      break;
    case kCloneCommand: operations->CloneMachine(server, machine); break;
    case kRefreshCommand:
      if (server.Get() != nullptr) {
        RefreshBackupServerViews(server);
        RefreshBackupPages();
      }
      break;
    case kBackupCommand:
      if (!IsJobRunning()) operations->RunBackupWizard(server, machine);
      break;
    case kRestoreCommand:
      if (!IsJobRunning()) operations->RunRestoreWizard(server, machine);
      break;
    default: break;
  }
}

SnapinPhysicalMachines::SnapinPhysicalMachines(const SharedPtr<BackupServer>& server)
    : SnapinBackupItem({kPhysicalMachines, 33407, 33406, 33403, "IDS_TRV_PHYSICAL_MACHINES"}, server) {}

SnapinXENServers::SnapinXENServers(const SharedPtr<BackupServer>& server)
    : SnapinBackupItem({kXenServers, 33668, 33668, 0, "IDS_TRV_XEN_SERVERS"}, server) {}

bool SnapinXENServers::IsEqual(const SharedPtr<SnapinItem>& other) const {
  return IsSameKind(other) && GetHostID().IsEqual(other->GetHostID());
}
