#include "console/wizards/controls/backup/wizard_control_machines_list.h"

#include <cstdio>
#include <vector>

#include "console/backup/model/backup_server.h"
#include "console/backup/model/backup_servers_storage.h"
#include "console/backup/model/esx_server.h"
#include "console/backup/model/hypervisor.h"
#include "console/backup/model/virtual_host_info.h"
#include "console/pages/controls/header_ctrl_ex.h"
#include "console/plugins/expressions/description_reading.h"
#include "console/plugins/expressions/expression.h"
#include "console/services/localization/localization_manager.h"
#include "console/wizards/context/wizard_execution_context.h"
#include "console/wizards/pages/wizard_page_template.h"
#include "foundation/text/text_lists.h"
#include "foundation/values/host_id/host_id.h"
#include "foundation/xml/element.h"
#include "platform/ui/controls/list_view.h"
#include "platform/ui/window/color.h"

namespace {

constexpr const char* kFilterTypeNames[] = {"",          "AllESX",     "AllHyperV",         "BackupESX",       "BackupHyperV",
                                            "OnlyESX",   "OnlyHyperV", "BackupESXAndHyper", "AllBackupServers"};
constexpr int kCheckBoxColumnWidth = 23;
// The columns after the check box column: name, type, hypervisor, backup server, state, size,
// OS, then the two hidden ones (the machine's full name, the backup server's identity).
constexpr int kNameColumn = 0;
constexpr int kFirstHiddenColumn = 7;
constexpr int kSecondHiddenColumn = 8;
constexpr ui::Color kGreyText{180, 180, 180};
constexpr ui::Color kWhite{255, 255, 255};

std::string Evaluated(const std::string& expression, IWizardExecutionContext* context) {
  if (expression.empty()) return {};
  return Expression(expression).Evaluate(context);
}

}  // namespace

WizardControlMachinesList::WizardControlMachinesList() = default;
WizardControlMachinesList::WizardControlMachinesList(const WizardControlMachinesList& other)
    : WizardControlList(other),
      filter_(other.filter_),
      keepBackupServerParameter_(other.keepBackupServerParameter_),
      current_(other.current_),
      typeExpression_(other.typeExpression_),
      backupServerExpression_(other.backupServerExpression_),
      esxServerExpression_(other.esxServerExpression_),
      hyperVServerExpression_(other.hyperVServerExpression_) {}
WizardControlMachinesList::~WizardControlMachinesList() = default;

std::string WizardControlMachinesList::SizeText(uint64_t bytes) {
  char text[64];
  std::snprintf(text, sizeof text, "%4.1f", static_cast<double>(bytes) / 1024.0 / 1024.0 / 1024.0);
  return text;
}

std::string WizardControlMachinesList::GetMachinesFilterTypeName(int type) {
  return type >= kAllESX && type <= kAllBackupServers ? kFilterTypeNames[type] : "";
}

int WizardControlMachinesList::ParseFilterType(const std::string& name) {
  for (int type = kAllESX; type <= kAllBackupServers; ++type) {
    if (name == kFilterTypeNames[type]) return type;
  }
  return kNone;
}

WizardControlMachinesList::MachinesFilter WizardControlMachinesList::MakeFilter(int type, const std::string& backupServer,
                                                                              const std::string& esxServer,
                                                                              const std::string& hyperVServer) {
  MachinesFilter filter;
  filter.type = type >= kNone && type <= kAllBackupServers ? type : kNone;
  if (filter.type < kBackupESX || filter.type > kBackupESXAndHyper) return filter;
  filter.server = GetBackupServersStorage().FindServerByAddress(backupServer);
  if (filter.server.Get() == nullptr) return filter;
  if (filter.type == kOnlyESX) filter.esx = filter.server->FindESXServer(HostID(esxServer));
  if (filter.type == kOnlyHyperV) filter.hyperV = filter.server->FindHypervisor(hyperVServer);
  return filter;
}

bool WizardControlMachinesList::Load(const xml::XmlElement& element) {
  if (!element.IsValid()) return false;
  const xml::XmlElement filter = FirstChildNamed(element, "filter", false);
  // A filter or a child it lacks gives the empty expression.
  const auto childText = [&filter](const char* name) {
    const xml::XmlElement child = FirstChildNamed(filter, name, false);
    return child.IsValid() ? child.GetText() : std::string();
  };
  typeExpression_ = filter.IsValid() ? filter.GetAttribute("type", "") : std::string();
  backupServerExpression_ = childText("backupServer");
  esxServerExpression_ = childText("esxServer");
  hyperVServerExpression_ = childText("hyperVServer");
  keepBackupServerParameter_ = element.GetAttribute("keepBackupServerInParam", "");
  return WizardControlList::Load(element);
}

bool WizardControlMachinesList::PlaceOnPage(ControlRenderContext* context) {
  if (IsRendered()) return true;
  WizardControlList::PlaceOnPage(context);
  IWizardExecutionContext* wizard = GetExecutionContext();
  filter_ = MakeFilter(ParseFilterType(Evaluated(typeExpression_, wizard)), Evaluated(backupServerExpression_, wizard),
                       Evaluated(esxServerExpression_, wizard), Evaluated(hyperVServerExpression_, wizard));
  return true;
}

void WizardControlMachinesList::InitColumns(ui::ListView& list) {
  if (list.GetColumnCount() > 0) return;
  const int width = list.GetClientSize().width;
  LocalizationManager& texts = GetLocalizationManager();
  int column = 0;
  if (IsCheckBoxMode()) list.InsertColumn(column++, "", kCheckBoxColumnWidth);
  const std::pair<const char*, int> columns[] = {
      {"IDS_COL_MACHINE_LIST_NAME", width / 4},     {"IDS_COL_MACHINE_LIST_TYPE", width / 7},
      {"IDS_COL_MACHINE_HYPERVISOR_NAME", width / 4}, {"IDS_COL_MACHINE_BACKUP_SERVER", width / 4},
      {"IDS_COL_MACHINE_LIST_STATE", width / 7},    {"IDS_COL_MACHINE_LIST_SIZE", width / 7},
      {"IDS_COL_MACHINE_LIST_OS", width / 4},       {"IDS_COL_MACHINE_LIST_GUID", 0},
      {"IDS_COL_MACHINE_LIST_GUID", 0},
  };
  for (const auto& [key, columnWidth] : columns) list.InsertColumn(column++, texts.GetText(key), columnWidth);
  header_ = std::make_unique<CHeaderCtrlEx>();
  header_->Attach(list);
  if (!IsCheckBoxMode()) return;
  header_->SetCheckBox(true);
  // The header takes every press on the first column, so a press on its box reaches the rows
  // from here: the box ticks them all, the next press clears them.
  header_->SetToggleHandler([this](bool) { HandleCommand(WizardPageTemplate::kHeaderColumnClick, 0); });
}

int WizardControlMachinesList::KeyColumn() const { return IsCheckBoxMode() ? 1 : 0; }

bool WizardControlMachinesList::ChoosesServer() const {
  return filter_.type == kAllESX || filter_.type == kAllHyperV || filter_.type == kAllBackupServers;
}

void WizardControlMachinesList::LoadItems() {
  ui::ListView* list = GetListWindow();
  if (list == nullptr || !list->IsCreated()) return;
  list->DeleteAllItems();
  if (filter_.server.Get() != nullptr) current_ = filter_.server;
  const SharedPtr<BackupServer>& server = filter_.server;
  switch (filter_.type) {
    case kBackupESX:
    case kBackupHyperV:
    case kBackupESXAndHyper:
      if (server.Get() == nullptr) break;
      if (filter_.type != kBackupESX) AddServerMachines(server, false, true);
      if (filter_.type != kBackupHyperV) AddServerMachines(server, true, false);
      break;
    case kOnlyESX:
      if (server.Get() != nullptr && filter_.esx.Get() != nullptr) AddESXMachines(server, *filter_.esx);
      break;
    case kOnlyHyperV:
      if (server.Get() != nullptr && filter_.hyperV.Get() != nullptr) AddHyperVMachines(server, *filter_.hyperV);
      break;
    case kAllESX:
    case kAllHyperV:
    case kAllBackupServers: {
      const BackupServersStorage& servers = GetBackupServersStorage();
      for (int index = 0; index < servers.GetCount(); ++index) {
        const SharedPtr<BackupServer> each = servers.GetServer(index);
        if (each.Get() == nullptr || each->GetState() != BackupServer::kStateConnected) continue;
        AddServerMachines(each, filter_.type != kAllHyperV, filter_.type != kAllESX);
      }
      break;
    }
    default:
      break;
  }
}

void WizardControlMachinesList::AddServerMachines(const SharedPtr<BackupServer>& server, bool esx, bool hyperV) {
  if (esx) {
    if (const SharedPtr<ESXServerList> hosts = server->GetESXServers(); hosts.Get() != nullptr) {
      for (const SharedPtr<ESXServer>& host : *hosts) {
        if (host.Get() != nullptr) AddESXMachines(server, *host);
      }
    }
  }
  if (hyperV) {
    if (const SharedPtr<HypervisorList> hosts = server->GetHypervisors(); hosts.Get() != nullptr) {
      for (const SharedPtr<Hypervisor>& host : *hosts) {
        if (host.Get() != nullptr) AddHyperVMachines(server, *host);
      }
    }
  }
}

namespace {

// One row per machine of a host, at the top of the list in the host's order.
void AddMachineRows(ui::ListView& list, int offset, const BackupServer& server, const VirtualMachineList& machines,
                    const std::string& hypervisorName) {
  const HostID identity = server.GetHostID();
  int row = 0;
  for (const SharedPtr<VirtualHostInfo>& machine : machines) {
    if (machine.Get() == nullptr) continue;
    const std::string texts[] = {machine->GetName(),      machine->GetHypervisorName(),   hypervisorName,
                                 identity.GetIPAddressText(), machine->GetStateText(),   WizardControlMachinesList::SizeText(machine->GetFullSize()),
                                 machine->GetOS(),        machine->GetFullName(),          identity.GetValueText()};
    const int inserted = list.InsertItem(row++, offset == 0 ? texts[0] : std::string());
    for (int column = offset == 0 ? 1 : 0; column < static_cast<int>(std::size(texts)); ++column) {
      list.SetItemText(inserted, column + offset, texts[column]);
    }
  }
}

}  // namespace

void WizardControlMachinesList::AddESXMachines(const SharedPtr<BackupServer>& server, const ESXServer& esx) {
  ui::ListView* list = GetListWindow();
  const SharedPtr<VirtualMachineList> machines = esx.GetVirtualMachines();
  if (list == nullptr || machines.Get() == nullptr) return;
  const std::string name = !esx.GetHostName().empty() ? esx.GetHostName() : esx.GetIPAddress();
  AddMachineRows(*list, KeyColumn(), *server, *machines, name);
}

void WizardControlMachinesList::AddHyperVMachines(const SharedPtr<BackupServer>& server, const Hypervisor& hyperV) {
  ui::ListView* list = GetListWindow();
  const SharedPtr<VirtualMachineList> machines = hyperV.GetVirtualMachines();
  if (list == nullptr || machines.Get() == nullptr) return;
  AddMachineRows(*list, KeyColumn(), *server, *machines, hyperV.GetName());
}

std::string WizardControlMachinesList::RowItem(const ui::ListView& list, int row) const {
  if (GetFromColumn() != kMachineKeyColumn) return list.GetItemText(row, GetFromColumn());
  return list.GetItemText(row, KeyColumn() + kFirstHiddenColumn) + kValueSeparator +
         list.GetItemText(row, KeyColumn() + kSecondHiddenColumn);
}

void WizardControlMachinesList::GreyOtherServersRows() {
  ui::ListView* list = GetListWindow();
  if (list == nullptr) return;
  const BackupServersStorage& servers = GetBackupServersStorage();
  for (int row = 0; row < list->GetItemCount(); ++row) {
    const SharedPtr<BackupServer> server =
        servers.FindServerByAddress(list->GetItemText(row, KeyColumn() + kSecondHiddenColumn));
    if (current_.Get() != nullptr && (server.Get() == nullptr || !current_->IsSameServer(server))) {
      list->SetRowColors(row, kGreyText, kWhite);
    } else {
      list->ClearRowColors(row);
    }
  }
}

void WizardControlMachinesList::StoreWindowValue() {
  ui::ListView* list = GetListWindow();
  if (updating_ || list == nullptr || !list->IsCreated()) return;
  std::vector<int>& chosen = SelectedRows();
  chosen.clear();
  const BackupServersStorage& servers = GetBackupServersStorage();
  const bool keyed = GetFromColumn() == kMachineKeyColumn && ChoosesServer();
  std::string result;
  if (IsCheckBoxMode()) {
    for (int row = 0; row < list->GetItemCount(); ++row) {
      if (!list->GetCheck(row)) continue;
      result.append(RowItem(*list, row)).append(GetDelimiter());
      chosen.push_back(row);
      if (keyed && current_.Get() == nullptr) {
        current_ = servers.FindServerByAddress(list->GetItemText(row, KeyColumn() + kSecondHiddenColumn));
        GreyOtherServersRows();
      }
    }
    if (chosen.empty() && ChoosesServer()) {
      current_ = SharedPtr<BackupServer>();
      for (int row = 0; row < list->GetItemCount(); ++row) list->ClearRowColors(row);
    }
    if (!result.empty()) result.resize(result.size() - GetDelimiter().size());
  } else {
    const int row = list->GetSelectionMark();
    if (row >= 0 && row < list->GetItemCount()) {
      result = RowItem(*list, row);
      if (keyed) current_ = servers.FindServerByAddress(list->GetItemText(row, KeyColumn() + kSecondHiddenColumn));
      chosen.push_back(row);
    }
  }
  if (result != Value().GetText()) Value().SetValue(result);
  WizardExecutionContext* context = GetExecutionContext();
  if (context != nullptr && !keepBackupServerParameter_.empty() && current_.Get() != nullptr) {
    context->SetParameterValue(keepBackupServerParameter_, current_->GetHostID().GetValueText());
  }
}

void WizardControlMachinesList::SetValue(const std::string& text) {
  ui::ListView* list = GetListWindow();
  const bool windowed = list != nullptr && list->IsCreated();
  if (!windowed) pendingValue_ = true;
  std::vector<std::string> items;
  SplitString(text, items, GetDelimiter());
  if (SelectedRows().empty() && !items.empty() && windowed) {
    LoadItems();
    for (const std::string& item : items) {
      const std::size_t hash = item.find(kValueSeparator);
      const std::string name = hash != std::string::npos ? item.substr(0, hash) : std::string();
      const std::string server = hash != std::string::npos ? item.substr(hash + 1) : item;
      for (int row = 0; row < list->GetItemCount(); ++row) {
        if (list->GetItemText(row, KeyColumn() + kFirstHiddenColumn) == name &&
            list->GetItemText(row, KeyColumn() + kSecondHiddenColumn) == server) {
          SelectedRows().push_back(row);
        }
      }
    }
  }
  WizardControlList::SetValue(text);
}

void WizardControlMachinesList::LoadFromContext() {
  const std::string bound = BoundParameterValue();
  if (bound.empty()) {
    WizardControlList::LoadFromContext();
    return;
  }
  if (pendingValue_) {
    pendingValue_ = false;
    SetValue(bound);
  }
  ui::ListView* list = GetListWindow();
  if (list == nullptr || !list->IsCreated()) return;
  // Marking the rows changes them: those changes are not read back.
  updating_ = true;
  for (const int row : SelectedRows()) {
    if (IsCheckBoxMode()) {
      list->SetCheck(row, true);
    } else {
      list->SetItemState(row, ui::lvis::kSelected, ui::lvis::kSelected);
      list->SetSelectionMark(row);
    }
  }
  updating_ = false;
}

void WizardControlMachinesList::OnPageUpdate(IWizardExecutionContext* context, bool returning) {
  if (returning || context == nullptr) return;
  if (GetBackupServersStorage().FindServerByAddress(context->GetParameterValue(WizardExecutionContext::kHostId)).Get() ==
      nullptr) {
    return;
  }
  LoadItems();
  LoadFromContext();
  StoreWindowValue();
}

bool WizardControlMachinesList::HandleCommand(int code, int windowId) {
  if (WizardControlList::HandleCommand(code, windowId)) return true;
  if (code != WizardPageTemplate::kHeaderColumnClick || !IsCheckBoxMode()) return false;
  ui::ListView* list = GetListWindow();
  if (list == nullptr || !list->IsCreated()) return false;
  for (int row = 0; row < list->GetItemCount(); ++row) list->SetCheck(row, !allTicked_);
  allTicked_ = !allTicked_;
  return false;
}
