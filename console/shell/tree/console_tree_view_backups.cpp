// The backup branch of the tree: the backup root's row, its rebuild, and the lookups, selections
// and removals below it.

#include "console/backup/client/transport/backup_product_switch.h"
#include "console/backup/model/backup_server.h"
#include "console/backup/model/hypervisor.h"
#include "console/plugins/loader/plugins_manager.h"
#include "console/shell/tree/console_tree_view.h"
#include "console/shell/tree/lv_console_tree_ctrl.h"
#include "console/shell/tree/backup_console_presence.h"
#include "console/shell/tree/lv_console_tree_ctrl_record.h"
#include "console/tree/snapin_backups.h"

namespace {

// The module id of the backup product's console plug-in, without which the command bars and
// the Host menu offer no backup command.
constexpr unsigned kBackupPluginModuleId = 5100;

}  // namespace

bool IsBackupConsolePresent() {
  return IsBackupProductEnabled() && GetPluginsManager().FindPluginByModuleID(kBackupPluginModuleId) != nullptr;
}

TreeDataItem ConsoleTreeView::EnsureBackupsRoot() {
  // The branch is there whenever the product is in use, its console plug-in loaded or not:
  // without the plug-in its menus still offer the plug-in's download and say why the wizards
  // that need it cannot run.
  if (tree_->FindTopRecord(SnapinItem::kBackupRoot) == nullptr && IsBackupProductEnabled()) {
    const SharedPtr<SnapinItem> root(new SnapinBackups());
    root->Localize(0);
    InsertItem(nullptr, root->GetKind(), root);
  }
  return DataItemOf(tree_->FindTopRecord(SnapinItem::kBackupRoot));
}

void ConsoleTreeView::UpdateBackups(const SelectionContext& context) {
  const TreeDataItem root = EnsureBackupsRoot();
  if (root->HasRecord()) RebuildKeepingView(root, context, false);
}

TreeDataItem ConsoleTreeView::FindBackupRootChild(int kind) const {
  const LVConsoleTreeCtrlRecord* root = tree_->FindTopRecord(SnapinItem::kBackupRoot);
  if (root == nullptr) return DataItemOf(nullptr);
  for (const std::unique_ptr<ui::ReportRecord>& child : root->children()) {
    const TreeDataItem dataItem = DataItemOf(child.get());
    if (dataItem->item.Get() != nullptr && dataItem->item->GetKind() == kind) return dataItem;
  }
  return DataItemOf(nullptr);
}

TreeDataItem ConsoleTreeView::FindArchivesDataItem() const { return FindBackupRootChild(SnapinItem::kArchivesList); }

TreeDataItem ConsoleTreeView::FindBackupServersDataItem() const {
  return FindBackupRootChild(SnapinItem::kBackupServersList);
}

TreeDataItem ConsoleTreeView::FindBackupServerDataItem(const HostID& backupServer) const {
  const TreeDataItem servers = FindBackupServersDataItem();
  if (!servers->HasRecord()) return DataItemOf(nullptr);
  for (const std::unique_ptr<ui::ReportRecord>& child : servers->record->children()) {
    const TreeDataItem dataItem = DataItemOf(child.get());
    if (dataItem->item.Get() != nullptr && dataItem->item->GetKind() == SnapinItem::kBackupServer &&
        dataItem->item->GetHostID().IsEqual(backupServer)) {
      return dataItem;
    }
  }
  return DataItemOf(nullptr);
}

TreeDataItem ConsoleTreeView::FindBackupServerSecondChild(const HostID& backupServer) const {
  const TreeDataItem server = FindBackupServerDataItem(backupServer);
  if (!server->HasRecord() || server->record->children().size() < 2) return DataItemOf(nullptr);
  return DataItemOf(server->record->children()[1].get());
}

void ConsoleTreeView::ExpandAndFocus(LVConsoleTreeCtrlRecord* record) {
  if (record == nullptr) return;
  ExpandParentsOf(*record);
  record->SetExpanded(true);
  Repopulate();
  FocusRecord(record);
}

void ConsoleTreeView::UpdateBackupServer(const HostID& backupServer) {
  EnsureBackupsRoot();
  const TreeDataItem server = FindBackupServerDataItem(backupServer);
  if (!server->HasRecord()) return;
  SelectionContext context;
  GetSelectionContext(context);
  RebuildKeepingView(server, context, true);
}

void ConsoleTreeView::SelectBackupServer(const HostID& backupServer) {
  EnsureBackupsRoot();
  ExpandAndFocus(FindBackupServerDataItem(backupServer)->record);
}

void ConsoleTreeView::SelectEsxServer(const HostID& backupServer, const HostID& esxServer) {
  EnsureBackupsRoot();
  // The ESX servers group by its kind: it is the root's second child only while the archives
  // folder is there.
  const TreeDataItem group = FindBackupRootChild(SnapinItem::kEsxServerGroup);
  if (!group->HasRecord()) return;
  for (const std::unique_ptr<ui::ReportRecord>& child : group->record->children()) {
    const SharedPtr<SnapinItem> item = GetItemOfRecord(child.get());
    if (item.Get() == nullptr || !item->GetHostID().IsEqual(esxServer)) continue;
    if (item->GetBackupServer().Get() == nullptr || !item->GetBackupServer()->IsHostID(backupServer)) continue;
    group->record->SetExpanded(true);
    ExpandAndFocus(static_cast<LVConsoleTreeCtrlRecord*>(child.get()));
    return;
  }
}

void ConsoleTreeView::SelectHyperVServer(const HostID& backupServer, const HostID& server) {
  EnsureBackupsRoot();
  const TreeDataItem folder = FindBackupServerSecondChild(backupServer);
  if (!folder->HasRecord()) return;
  for (const std::unique_ptr<ui::ReportRecord>& child : folder->record->children()) {
    const SharedPtr<SnapinItem> item = GetItemOfRecord(child.get());
    if (item.Get() == nullptr || item->GetHypervisor().Get() == nullptr) continue;
    // Every Hyper-V row of the folder carries the backup server's identity: the host's own
    // address or name tells them apart.
    const std::string host = item->GetHypervisor()->GetHost();
    if (host.empty() || (host != server.GetIPAddressText() && host != server.GetHostName())) continue;
    ExpandAndFocus(static_cast<LVConsoleTreeCtrlRecord*>(child.get()));
    return;
  }
}

void ConsoleTreeView::RemoveBackupServer(const HostID& backupServer, LVConsoleTreeCtrlRecord* parent) {
  if (parent == nullptr) parent = EnsureBackupsRoot()->record;
  if (parent == nullptr || !parent->HasChildren()) return;
  const auto matches = [&](const ui::ReportRecord* record) {
    const SharedPtr<SnapinItem> item = GetItemOfRecord(record);
    return item.Get() != nullptr && item->GetHostID().IsEqual(backupServer);
  };
  // Re-read after each removal so that every match is visited.
  for (bool removed = true; removed;) {
    removed = false;
    for (const std::unique_ptr<ui::ReportRecord>& child : parent->children()) {
      if (matches(child.get())) {
        RemoveDataItem(DataItemOf(child.get()));
        removed = true;
        break;
      }
      for (const std::unique_ptr<ui::ReportRecord>& grandChild : child->children()) {
        if (!matches(grandChild.get())) continue;
        RemoveDataItem(DataItemOf(grandChild.get()));
        removed = true;
        break;
      }
      if (removed) break;
    }
  }
}

SharedPtr<SnapinItem> ConsoleTreeView::GetArchivesItem() const { return FindArchivesDataItem()->item; }
