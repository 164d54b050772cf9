// The snapshot manager's command rule and the row queries of its operations: which command may
// run for the focused and selected rows, which rows can be merged, and a row's descendants.
#include "console/dialogs/snapshots/snapshot_manager_dialog.h"
#include "console/dialogs/snapshots/snapshot_record.h"
#include "console/model/device.h"
#include "console/model/snapshot.h"
#include "platform/ui/report/report_control.h"

// The tests run from the general to the particular and the first match decides, so their order is
// part of the rule. Toolbar, context menu and the commands themselves ask here, with the toolbar's
// identifiers and not the menu's.
bool SnapShotManagerDialog::CanExecute(int command) const {
  if (!snapshotsSupported_ || deviceMissing_) return false;
  // Refresh depends on no row, so it stays available while an operation runs or a mirror is out of
  // step.
  if (command == kRefreshCommand) return true;
  if (command == kSchedulerCommand) return false;
  if (command == kCreateCommand && device_.Get() != nullptr && device_->GetParameter("ha_node_type") == "2") return false;
  // True here also while the toolbar is built before the tree exists. Commands that need a row
  // must therefore check for one themselves, as the deletion does.
  if (tree_ == nullptr || tree_->GetFocusedRow() < 0) return true;
  const SnapshotRecord* focused = FocusedRecord();
  if (focused == nullptr) return false;
  const size_t selected = tree_->GetSelectedRows().size();
  // Two selected rows leave merging as the one possible command; with three, nothing below is
  // reached.
  if (selected > 2 || (selected == 2 && command != kMergeCommand)) return false;
  const bool changes = command == kMergeCommand || command == kDeleteCommand || command == kCreateCommand;
  // These flags describe the whole listing, so one snapshot in progress blocks changes and
  // mounting on the others too.
  if ((creating_ || deleting_) && (changes || command == kMountCommand)) return false;
  if (notSynchronised_ && (changes || command == kDeleteAllCommand)) return false;
  if (command == kMountCommand && !mountAllowed_) return false;
  // The device's own row has no snapshot, so it is settled before the lookup below, which would
  // refuse it.
  if (focused->IsDeviceRow()) return command == kDeleteAllCommand || command == kCreateCommand;
  if (GetRowSnapshot(focused).Get() == nullptr) return false;
  const int status = focused->GetStatus();
  if (status == SnapShot::kCreating || status == SnapShot::kDeleting || status == SnapShot::kMounting) return false;
  if (command == kMountCommand &&
      (status == SnapShot::kFailed || status == SnapShot::kMounting || status == SnapShot::kMounted)) {
    return false;
  }
  if (command == kDeleteCommand &&
      (focused->IsProtected() || status == SnapShot::kMounting || status == SnapShot::kMounted)) {
    return false;
  }
  return true;
}

// Accepts rows that are consecutive siblings in list order. For siblings 4, 5 and 6, the pair 4, 5
// passes, while 4, 6 and 5, 4 fail.
bool SnapShotManagerDialog::CanMergeRows(const std::vector<SnapshotRecord*>& rows) const {
  for (size_t i = 0; i < rows.size(); ++i) {
    const SnapshotRecord* row = rows[i];
    if (row == nullptr) return false;
    const SharedPtr<SnapShot> snapshot = GetRowSnapshot(row);
    const SharedPtr<SnapShot> first = GetRowSnapshot(rows.front());
    if (snapshot.Get() == nullptr || first.Get() == nullptr || snapshot->GetParentId() != first->GetParentId() ||
        row->parent() != rows.front()->parent()) {
      return false;
    }
    // The last row has no successor to compare, so it leaves before the child test: it may have
    // children, the rows before it may not.
    if (i + 1 == rows.size()) break;
    if (row->HasChildren() || row->parent() == nullptr) return false;
    // Adjacent siblings in order: the next row is this one's next sibling.
    const auto& siblings = row->parent()->children();
    size_t at = 0;
    while (at < siblings.size() && siblings[at].get() != row) ++at;
    // Covers both a row that is the last child and one not found, where `at` equals the size.
    if (at + 1 >= siblings.size() || siblings[at + 1].get() != rows[i + 1]) return false;
  }
  return true;
}

// Appends to `list` without adding `row` itself, and returns the number of direct children, not of
// rows added.
int SnapShotManagerDialog::CollectRowWithDescendants(SnapshotRecord* row, std::vector<SnapshotRecord*>& list) {
  if (row == nullptr) return 0;
  // Each child before its own descendants, without recursion.
  std::vector<ui::ReportRecord*> pending;
  // Pushed in reverse so that the first child is popped first: for children B (with child C) and D
  // the list gets B, C, D, and the result is 2.
  for (auto it = row->children().rbegin(); it != row->children().rend(); ++it) pending.push_back(it->get());
  while (!pending.empty()) {
    ui::ReportRecord* next = pending.back();
    pending.pop_back();
    if (auto* record = dynamic_cast<SnapshotRecord*>(next)) list.push_back(record);
    for (auto it = next->children().rbegin(); it != next->children().rend(); ++it) pending.push_back(it->get());
  }
  return static_cast<int>(row->children().size());
}
