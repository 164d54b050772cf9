// The backup servers' and storage pools' lists, read from the console's backup model.
#include "console/backup/model/backup_server.h"
#include "console/backup/model/backup_servers_storage.h"
#include "console/backup/model/storage_pool_info.h"
#include "console/services/localization/localization_manager.h"
#include "console/wizards/context/wizard_execution_context.h"
#include "console/wizards/controls/wizard_control_server_object_lists.h"
#include "foundation/xml/element.h"
#include "platform/ui/controls/list_view.h"

// The base call comes first, as the rows selected after it are the ones examined here. The first
// of them gets the selected state set on the window, but only if the bound parameter has a value.
void WizardControlRememberingList::LoadFromContext() {
  WizardControlList::LoadFromContext();
  ui::ListView* list = GetListWindow();
  // The order of the tests matters: front() below needs at least one selected row, and the list
  // must exist before it is used.
  if (list == nullptr || !list->IsCreated() || BoundParameterValue().empty() || SelectedRows().empty()) return;
  list->SetItemState(SelectedRows().front(), ui::lvis::kSelected, ui::lvis::kSelected);
}

void WizardControlRememberingList::StoreWindowValue() { StoreMarkedRow(0, ""); }

void WizardControlStorageServersList::InitColumns(ui::ListView& list) {
  // Columns are added once; a further call would otherwise insert them again.
  if (list.GetColumnCount() > 0) return;
  const int width = list.GetClientSize().width;
  // Multiplying before dividing keeps the rounding small: a width of 301 gives 200 and 100.
  list.InsertColumn(0, GetLocalizationManager().GetText("IDS_COL_STORAGE_SERVERS_LIST_IP"), width * 2 / 3);
  list.InsertColumn(1, GetLocalizationManager().GetText("IDS_COL_STORAGE_SERVERS_LIST_NAME"), width / 3);
}

// Rows must exist before LoadFromContext can find the bound one among them, and storing comes last
// so that it sees the resulting selection. On return the list stays as it was left.
void WizardControlStorageServersList::OnPageUpdate(IWizardExecutionContext*, bool returning) {
  if (returning) return;
  LoadItems();
  LoadFromContext();
  StoreWindowValue();
}

void WizardControlStorageServersList::LoadItems() {
  ui::ListView* list = GetListWindow();
  if (list == nullptr || !list->IsCreated()) return;
  list->DeleteAllItems();
  const BackupServersStorage& servers = GetBackupServersStorage();
  for (int index = 0; index < servers.GetCount(); ++index) {
    const SharedPtr<BackupServer> server = servers.GetServer(index);
    if (server.Get() == nullptr) continue;
    const HostID host = server->GetHostID();
    // The row number comes from the list, not from "index": after a skipped null server the two
    // differ.
    const int row = list->InsertItem(list->GetItemCount(), host.GetValueText());
    list->SetItemText(row, 1, host.GetHostName());
  }
}

bool WizardControlStoragePoolList::Load(const xml::XmlElement& element) {
  if (!element.IsValid()) return false;
  // Names the parameter that holds the server's address; when empty, OnPageUpdate reads "HostID".
  backupServer_ = element.GetAttribute("backupServer", "");
  return WizardControlRememberingList::Load(element);
}

void WizardControlStoragePoolList::InitColumns(ui::ListView& list) {
  if (list.GetColumnCount() > 0) return;
  const int width = list.GetClientSize().width;
  LocalizationManager& texts = GetLocalizationManager();
  // The widths leave some room free: 360 gives 90, 120 and 120.
  list.InsertColumn(0, texts.GetText("IDS_COL_STORAGE_POOL_LIST_NAME"), width / 4);
  list.InsertColumn(1, texts.GetText("IDS_COL_STORAGE_POOL_LIST_PATH"), width / 3);
  list.InsertColumn(2, texts.GetText("IDS_COL_STORAGE_POOL_LIST_KEEP_COUNT"), width / 3);
}

// The direction is ignored, so the pools are read anew on return too, unlike the servers' list
// above. If no server has the address, rows and value stay as they were.
void WizardControlStoragePoolList::OnPageUpdate(IWizardExecutionContext* context, bool) {
  if (context == nullptr) return;
  const std::string address = context->GetParameterValue(backupServer_.empty() ? "HostID" : backupServer_);
  const SharedPtr<BackupServer> server = GetBackupServersStorage().FindServerByAddress(address);
  if (server.Get() == nullptr) return;
  LoadItems(*server);
  LoadFromContext();
  StoreWindowValue();
}

void WizardControlStoragePoolList::LoadItems(const BackupServer& server) {
  ui::ListView* list = GetListWindow();
  if (list == nullptr || !list->IsCreated()) return;
  list->DeleteAllItems();
  for (int index = 0; index < server.GetStoragePoolCount(); ++index) {
    const SharedPtr<StoragePoolInfo> pool = server.GetStoragePool(index);
    // Inactive pools are not offered, so row numbers need not match pool numbers.
    if (pool.Get() == nullptr || !pool->IsActive()) continue;
    const int row = list->InsertItem(list->GetItemCount(), pool->GetName());
    list->SetItemText(row, 1, pool->GetPath());
    list->SetItemText(row, 2, std::to_string(pool->GetPolicy().GetKeepCount()));
  }
}
