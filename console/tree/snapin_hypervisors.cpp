#include "console/tree/snapin_hypervisors.h"

#include "console/backup/model/backup_server.h"
#include "console/backup/model/backup_servers_storage.h"
#include "console/backup/model/esx_server.h"
#include "console/backup/model/hypervisor.h"
#include "console/backup/model/virtual_host_info.h"
#include "console/controller/backup_operations.h"
#include "console/controller/console_front_controller.h"
#include "console/controller/console_views.h"
#include "console/controller/snapins_storage.h"
#include "platform/ui/menu/menu.h"

namespace {

// The record type of a Hyper-V server among an agent's hosts.
constexpr uint32_t kHyperVRecord = 1;

// The rows of the server's Hyper-V servers (those whose record says so) made under an item of
// `parentKind`.
void AddHyperVItems(const SharedPtr<BackupServer>& server, int parentKind, std::vector<SharedPtr<SnapinItem>>& children) {
  const SharedPtr<HypervisorList> hypervisors = server.Get() != nullptr ? server->GetHypervisors() : SharedPtr<HypervisorList>();
  if (hypervisors.Get() == nullptr) return;
  for (const SharedPtr<Hypervisor>& hypervisor : *hypervisors) {
    if (hypervisor.Get() != nullptr && hypervisor->GetType() == kHyperVRecord) {
      children.push_back(GetSnapinsStorage().CreateHypervisorItem(server, hypervisor, parentKind));
    }
  }
}

// The rows of the server's ESX servers made under an item of `parentKind`.
void AddEsxItems(const SharedPtr<BackupServer>& server, int parentKind, std::vector<SharedPtr<SnapinItem>>& children) {
  const SharedPtr<ESXServerList> servers = server.Get() != nullptr ? server->GetESXServers() : SharedPtr<ESXServerList>();
  if (servers.Get() == nullptr) return;
  for (const SharedPtr<ESXServer>& esx : *servers) {
    if (esx.Get() != nullptr) children.push_back(GetSnapinsStorage().CreateESXServerItem(server, esx, parentKind));
  }
}

void AddMachines(const SharedPtr<BackupServer>& server, const SharedPtr<VirtualMachineList>& machines,
                 std::vector<SharedPtr<SnapinItem>>& children) {
  if (machines.Get() == nullptr) return;
  for (const SharedPtr<VirtualHostInfo>& machine : *machines) {
    if (machine.Get() != nullptr) children.push_back(GetSnapinsStorage().CreateMachineItem(server, machine));
  }
}

}  // namespace

SnapinHostsGroup::SnapinHostsGroup(int kind, int icon, int menu, const char* captionKey)
    : SnapinBackupItem({kind, icon, icon, menu, captionKey}, {}) {}

bool SnapinHostsGroup::IsExist() const {
  if (GetBackupServersStorage().GetCount() == 0) return true;
  ConsoleFrontController* controller = GetFrontController();
  IConsoleTreeViewController* tree = controller != nullptr ? controller->GetTreeViewController() : nullptr;
  return tree != nullptr && tree->GetArchivesItem().Get() != nullptr;
}

void SnapinHostsGroup::AdjustMenu(ui::Menu& popup) const { GrayWizardsWithoutConnectedServer(popup); }

void SnapinHostsGroup::RunCommand(unsigned commandId) {
  const std::shared_ptr<BackupOperations> operations = BackupOps();
  switch (commandId) {
    case kRefreshCommand: operations->RefreshAllBackupServers(); break;
    case kRestoreWizardCommand: operations->RunRestoreWizard({}, {}); break;
    case kBackupWizardCommand: operations->RunBackupWizard({}, {}); break;
    case kAddHyperVServerCommand:
      if (GetKind() == kHyperVServerGroup) operations->RunAddHyperVWizard();
      break;
    case kAddEsxServerCommand:
      if (GetKind() == kEsxServerGroup) operations->RunAddESXServerWizard({});
      break;
    default: break;
  }
}

SnapinHyperVServerGroup::SnapinHyperVServerGroup()
    : SnapinHostsGroup(kHyperVServerGroup, 33933, 33803, "IDS_TRV_HYPERV_SERVERS_GROUP") {}

int SnapinHyperVServerGroup::GetChildren(std::vector<SharedPtr<SnapinItem>>& children, int) const {
  BackupServersStorage& servers = GetBackupServersStorage();
  for (int i = 0; i < servers.GetCount(); ++i) {
    const SharedPtr<BackupServer> server = servers.GetServer(i);
    if (IsConnectedBackupServer(server)) AddHyperVItems(server, kHyperVServerGroup, children);
  }
  return static_cast<int>(children.size());
}

SharedPtr<SnapinItemFields> SnapinHyperVServerGroup::GetFields() const {
  return GetSnapinsStorage().GetFields(kHyperVServers);
}

SnapinESXServersGroup::SnapinESXServersGroup()
    : SnapinHostsGroup(kEsxServerGroup, 33667, 421, "IDS_TRV_ESX_SERVERS_GROUP") {}

int SnapinESXServersGroup::GetChildren(std::vector<SharedPtr<SnapinItem>>& children, int) const {
  BackupServersStorage& servers = GetBackupServersStorage();
  for (int i = 0; i < servers.GetCount(); ++i) AddEsxItems(servers.GetServer(i), kEsxServerGroup, children);
  return static_cast<int>(children.size());
}

SnapinHostsFolder::SnapinHostsFolder(const Look& look, const SharedPtr<BackupServer>& server)
    : SnapinBackupItem(look, server) {}

bool SnapinHostsFolder::IsEqual(const SharedPtr<SnapinItem>& other) const {
  return IsSameKind(other) && other->GetHostID().IsEqual(GetHostID());
}

void SnapinHostsFolder::RunCommand(unsigned commandId) { RunServerCommand(commandId); }

SnapinHyperVServers::SnapinHyperVServers(const SharedPtr<BackupServer>& server)
    : SnapinHostsFolder({kHyperVServers, 33408, 33408, 33421, "IDS_TRV_HYPERV_SERVERS"}, server) {}

int SnapinHyperVServers::GetChildren(std::vector<SharedPtr<SnapinItem>>& children, int) const {
  AddHyperVItems(GetBackupServer(), kHyperVServers, children);
  return static_cast<int>(children.size());
}

SnapinESXServers::SnapinESXServers(const SharedPtr<BackupServer>& server)
    : SnapinHostsFolder({kEsxServers, 33667, 33667, 33791, "IDS_TRV_ESX_SERVERS"}, server) {}

int SnapinESXServers::GetChildren(std::vector<SharedPtr<SnapinItem>>& children, int) const {
  AddEsxItems(GetBackupServer(), kEsxServers, children);
  return static_cast<int>(children.size());
}

void SnapinESXServers::RunCommand(unsigned commandId) {
  if (commandId == kAddEsxServerCommand) {
    BackupOps()->RunAddESXServerWizard(GetBackupServer());
    return;
  }
  SnapinHostsFolder::RunCommand(commandId);
}

SnapinHypervisor::SnapinHypervisor(const SharedPtr<BackupServer>& server, const SharedPtr<Hypervisor>& hypervisor,
                                   int parentKind)
    : SnapinBackupItem({kHypervisor, 33408, 33408, 420, nullptr}, server) {
  SetHypervisor(hypervisor);
  SetParentKind(parentKind);
}

void SnapinHypervisor::Localize(int) {
  const std::string name = GetHypervisor().Get() != nullptr ? HyperVServerName(*GetHypervisor()) : std::string();
  SetName(GetParentKind() == kHyperVServerGroup ? name + "(" + BackupServerText(GetHostID()) + ")" : name);
}

std::string SnapinHypervisor::GetFieldValue(const std::string& key) const {
  const SharedPtr<Hypervisor>& hypervisor = GetHypervisor();
  if (hypervisor.Get() == nullptr) return {};
  if (key == "HYPERV_SERVER_NAME") return HyperVServerName(*hypervisor);
  if (key == "HYPERV_SERVER_IP") return hypervisor->GetHost();
  if (key == "HYPERV_SERVER_STATE") return hypervisor->IsAgentOnline() ? "online" : "offline";
  return {};
}

int SnapinHypervisor::GetChildren(std::vector<SharedPtr<SnapinItem>>& children, int mode) const {
  if (mode == kListMode && GetBackupServer().Get() != nullptr && GetHypervisor().Get() != nullptr) {
    AddMachines(GetBackupServer(), GetHypervisor()->GetVirtualMachines(), children);
  }
  return static_cast<int>(children.size());
}

bool SnapinHypervisor::IsEqual(const SharedPtr<SnapinItem>& other) const {
  return IsSameKind(other) && other->GetHostID().IsEqual(GetHostID()) && other->GetHypervisor().Get() != nullptr &&
         GetHypervisor().Get() != nullptr && other->GetHypervisor()->GetName() == GetHypervisor()->GetName();
}

std::string SnapinHypervisor::GetIdentityKey() const {
  return GetHostID().GetKey() + "\n" + (GetHypervisor().Get() != nullptr ? GetHypervisor()->GetName() : std::string());
}

bool SnapinHypervisor::IsExist() const {
  return GetBackupServer().Get() != nullptr && GetHypervisor().Get() != nullptr &&
         GetBackupServer()->FindHypervisor(GetHypervisor()->GetName()).Get() != nullptr;
}

void SnapinHypervisor::AdjustMenu(ui::Menu& popup) const {
  if (IsServerConnected()) return;
  GrayEntry(popup, kBackupWizardCommand);
  GrayEntry(popup, kRestoreWizardCommand);
}

void SnapinHypervisor::RunCommand(unsigned commandId) { RunServerCommand(commandId); }

SnapinESXServer::SnapinESXServer(const SharedPtr<BackupServer>& server, const SharedPtr<ESXServer>& esx, int parentKind)
    : SnapinBackupItem({kEsxServer, 33667, 33667, 33789, nullptr}, server) {
  SetESXServer(esx);
  SetParentKind(parentKind);
}

HostID SnapinESXServer::GetHostID() const {
  return GetESXServer().Get() != nullptr ? GetESXServer()->GetHostID() : HostID();
}

void SnapinESXServer::Localize(int) {
  const std::string address = GetHostID().GetIPAddressText();
  if (GetParentKind() != kEsxServerGroup || GetBackupServer().Get() == nullptr) {
    SetName(address);
    return;
  }
  SetName(address + "(" + BackupServerText(GetBackupServer()->GetHostID()) + ")");
}

std::string SnapinESXServer::GetFieldValue(const std::string& key) const {
  const SharedPtr<ESXServer>& esx = GetESXServer();
  if (esx.Get() == nullptr) return {};
  if (key == "SNAPIN_FIELD_ESX_SERVER_NAME") return esx->GetHostName();
  if (key == "SNAPIN_FIELD_ESX_SERVER_IP") return GetHostID().GetIPAddressText();
  // The two words stay as they are in every language.
  if (key == "SNAPIN_FIELD_ESX_SERVER_STATE") {
    return esx->GetState() != ESXServer::kStateConnected ? "Disconnected" : "Connected";
  }
  return {};
}

int SnapinESXServer::GetChildren(std::vector<SharedPtr<SnapinItem>>& children, int mode) const {
  if (mode == kListMode && GetESXServer().Get() != nullptr) {
    AddMachines(GetBackupServer(), GetESXServer()->GetVirtualMachines(), children);
  }
  return static_cast<int>(children.size());
}

bool SnapinESXServer::IsEqual(const SharedPtr<SnapinItem>& other) const {
  if (!IsSameKind(other) || !IsSameParentKind(other) || !other->GetHostID().IsEqual(GetHostID())) return false;
  const SharedPtr<ESXServer>& mine = GetESXServer();
  const SharedPtr<ESXServer>& theirs = other->GetESXServer();
  return mine.Get() != nullptr && theirs.Get() != nullptr &&
         mine->GetBackupServerHostID().IsEqual(theirs->GetBackupServerHostID()) &&
         mine->GetAgentID() == theirs->GetAgentID();
}

bool SnapinESXServer::IsExist() const {
  const SharedPtr<BackupServer>& server = GetBackupServer();
  const SharedPtr<ESXServer>& esx = GetESXServer();
  if (server.Get() == nullptr || esx.Get() == nullptr) return false;
  if (GetParentKind() == kEsxServerGroup) return server->FindESXServer(esx->GetHostID()).Get() != nullptr;
  return server->FindESXServerByName(esx->GetName()).Get() != nullptr;
}

void SnapinESXServer::AdjustMenu(ui::Menu& popup) const {
  if (GetESXServer().Get() != nullptr && GetESXServer()->GetState() == ESXServer::kStateConnected) {
    GrayEntry(popup, kConnectCommand);
  }
  if (!IsServerConnected()) {
    GrayEntry(popup, kBackupWizardCommand);
    GrayEntry(popup, kRestoreWizardCommand);
  }
}

void SnapinESXServer::RunCommand(unsigned commandId) {
  if (commandId == kConnectCommand) {
    BackupOps()->LoginToESXServer(GetESXServer());
  } else if (commandId == kRemoveCommand) {
    BackupOps()->RemoveESXServer(GetESXServer());
    // Read again whether or not the removal went ahead.
    RefreshBackupServerViews(GetBackupServer());
  } else {
    RunServerCommand(commandId);
  }
}

SharedPtr<SnapinItemFields> SnapinESXServersGroup::GetFields() const { return GetSnapinsStorage().GetFields(kEsxServers); }
