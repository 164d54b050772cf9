/*
 * Keeps a list of plain pointers to the tree's root records, filled by RegisterRoot and searched
 * from the front by the two lookups; it owns none of them, so a record has to stay alive while it
 * is listed.
 */
#include "console/shell/tree/lv_console_tree_ctrl.h"

#include "console/controller/snapin_item.h"
#include "console/shell/tree/lv_console_tree_ctrl_record.h"

void LVConsoleTreeCtrl::RegisterRoot(LVConsoleTreeCtrlRecord* record) {
  const int kind = record->kind();
  if (kind == SnapinItem::kServersRoot || kind == SnapinItem::kBackupRoot ||
      kind == SnapinItem::kClustersRoot) {
    roots_.push_back(record);
  }
}

LVConsoleTreeCtrlRecord* LVConsoleTreeCtrl::FindTopRecord(int kind) const {
  for (LVConsoleTreeCtrlRecord* record : roots_) {
    if (record->kind() == kind) return record;
  }
  return nullptr;
}

bool LVConsoleTreeCtrl::IsRegisteredRoot(const LVConsoleTreeCtrlRecord* record) const {
  for (const LVConsoleTreeCtrlRecord* root : roots_) {
    if (root == record) return true;
  }
  return false;
}
