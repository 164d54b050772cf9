// The backup servers' rows looked up by the backup server: its item and its first child.
#include "console/shell/tree/console_tree_view.h"
#include "console/shell/tree/lv_console_tree_ctrl_record.h"

TreeDataItem ConsoleTreeView::FindBackupServerFirstChild(const HostID& backupServer) const {
  const TreeDataItem server = FindBackupServerDataItem(backupServer);
  if (!server->HasRecord() || server->record->children().empty()) return DataItemOf(nullptr);
  return DataItemOf(server->record->children().front().get());
}

void ConsoleTreeView::SelectBackupServerFirstChild(const HostID& backupServer) {
  EnsureBackupsRoot();
  LVConsoleTreeCtrlRecord* first = FindBackupServerFirstChild(backupServer)->record;
  if (first == nullptr) return;
  // A row below a collapsed one is not shown, so it could not take the focus.
  ExpandParentsOf(*first);
  FocusRecord(first);
}

SharedPtr<SnapinItem> ConsoleTreeView::GetBackupServerItem(const HostID& backupServer) const {
  return FindBackupServerDataItem(backupServer)->item;
}
