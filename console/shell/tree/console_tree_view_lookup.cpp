// The tree's lookups by server identity or item, and the selections, expansions, rebuilds and
// removals built on them.

#include "console/controller/snapin_item.h"
#include "console/controller/snapins_storage.h"
#include "console/model/connection.h"
#include "console/model/connections_storage.h"
#include "console/model/group.h"
#include "console/shell/tree/console_tree_view.h"
#include "console/shell/tree/lv_console_tree_ctrl.h"
#include "console/shell/tree/lv_console_tree_ctrl_record.h"

namespace {

// Lets callers loop without a null test: an item with no record yields one shared empty vector.
// The reference is to the record's own vector, not a copy, so it must not be held across an
// insertion or removal below that record.
const std::vector<std::unique_ptr<ui::ReportRecord>>& ChildrenOf(const TreeDataItem& dataItem) {
  static const std::vector<std::unique_ptr<ui::ReportRecord>> none;
  return dataItem.Get() != nullptr && dataItem->HasRecord() ? dataItem->record->children() : none;
}

}  // namespace

// Creates the root only while records_ is empty, so a repeated call just finds the existing one.
// The test is on records_ as a whole, not on the servers root itself.
TreeDataItem ConsoleTreeView::EnsureConnectionsRoot() {
  if (records_.empty()) {
    const SharedPtr<SnapinItem> root = GetSnapinsStorage().CreateConnectionsItem();
    InsertItem(nullptr, root->GetKind(), root);
  }
  return DataItemOf(tree_->FindTopRecord(SnapinItem::kServersRoot));
}

// Returns the first match in row order, or DataItemOf(nullptr), whose record and item callers read
// without testing the handle. The clusters branch is not searched, although it can list the same
// servers.
TreeDataItem ConsoleTreeView::FindServerDataItem(const HostID& server) const {
  // Servers hang below the root or below one server group: two levels, no deeper.
  const TreeDataItem root = DataItemOf(tree_->FindTopRecord(SnapinItem::kServersRoot));
  for (const std::unique_ptr<ui::ReportRecord>& child : ChildrenOf(root)) {
    const TreeDataItem dataItem = DataItemOf(child.get());
    // The child is compared before its own children because targets carry their server's identity
    // too: for a server directly below the root, the server row has to win over its target rows.
    if (dataItem->item.Get() != nullptr && dataItem->item->GetHostID().IsEqual(server)) return dataItem;
    for (const std::unique_ptr<ui::ReportRecord>& grandChild : child->children()) {
      const TreeDataItem below = DataItemOf(grandChild.get());
      if (below->item.Get() != nullptr && below->item->GetHostID().IsEqual(server)) return below;
    }
  }
  return DataItemOf(nullptr);
}

TreeDataItem ConsoleTreeView::FindServerFirstChild(const HostID& server) const {
  const auto& children = ChildrenOf(FindServerDataItem(server));
  return DataItemOf(children.empty() ? nullptr : children.front().get());
}

TreeDataItem ConsoleTreeView::FindServerChildItem(const SharedPtr<SnapinItem>& item) const {
  if (item.Get() == nullptr) return DataItemOf(nullptr);
  for (const std::unique_ptr<ui::ReportRecord>& child : ChildrenOf(FindServerDataItem(item->GetHostID()))) {
    const TreeDataItem dataItem = DataItemOf(child.get());
    if (dataItem->item.Get() != nullptr && dataItem->item->IsEqual(item)) return dataItem;
  }
  return DataItemOf(nullptr);
}

// Expands the parents before focusing, since a record below a collapsed parent has no shown row.
void ConsoleTreeView::SelectServer(const HostID& server) {
  LVConsoleTreeCtrlRecord* record = FindServerDataItem(server)->record;
  if (record == nullptr) return;
  ExpandParentsOf(*record);
  FocusRecord(record);
}

// Opens the ancestors only and leaves the record's own expansion as it is. The rows are built
// again once, after the walk, and not at all when the parents were open already.
void ConsoleTreeView::ExpandParentsOf(LVConsoleTreeCtrlRecord& record) {
  bool expanded = false;
  for (ui::ReportRecord* parent = record.parent(); parent != nullptr; parent = parent->parent()) {
    if (!parent->expanded()) {
      parent->SetExpanded(true);
      expanded = true;
    }
  }
  if (expanded) Repopulate();
}

void ConsoleTreeView::SelectRoot() { FocusRecord(tree_->FindTopRecord(SnapinItem::kServersRoot)); }

void ConsoleTreeView::SelectServerItem(const HostID& server, const SharedPtr<SnapinItem>& item) {
  const TreeDataItem host = FindServerDataItem(server);
  if (!host->HasRecord()) return;
  LVConsoleTreeCtrlRecord* record = FindRecordRecursive(host->record, item);
  if (record == nullptr) return;
  ExpandParentsOf(*record);
  tree_->SetFocus();
  FocusRecord(record);
}

void ConsoleTreeView::SelectServerFirstChild(const HostID& server) {
  FocusRecord(FindServerFirstChild(server)->record);
}

void ConsoleTreeView::SelectServerFirstChildItem(const HostID& server, const SharedPtr<SnapinItem>& item) {
  FocusRecord(FindChildRecord(FindServerFirstChild(server)->record, item));
}

// Without a group the search covers the server's rows and enters the target groups found there;
// with one it covers that group's rows only. A group that is not a direct child of its server ends
// the call without a change.
void ConsoleTreeView::SelectTargetItem(const SharedPtr<SnapinItem>& item, const SharedPtr<SnapinItem>& group) {
  if (item.Get() == nullptr) return;
  // Target groups and targets hang directly below their server.
  const TreeDataItem parent = group.Get() != nullptr ? FindServerChildItem(group)
                                                     : FindServerDataItem(item->GetHostID());
  if (!parent->HasRecord() || !parent->record->HasChildren()) return;
  for (const std::unique_ptr<ui::ReportRecord>& child : parent->record->children()) {
    const SharedPtr<SnapinItem> own = GetItemOfRecord(child.get());
    if (own.Get() == nullptr) continue;
    if (own->IsEqual(item)) {
      FocusRecord(static_cast<LVConsoleTreeCtrlRecord*>(child.get()));
      parent->item->SetCurrentChild(own);
      return;
    }
    if (own->GetKind() == SnapinItem::kTargetGroup) SelectTargetItem(item, own);
  }
}

void ConsoleTreeView::ExpandServerFirstChild(const HostID& server) {
  const TreeDataItem first = FindServerFirstChild(server);
  if (first->HasRecord()) first->record->SetExpanded(true);
}

void ConsoleTreeView::ExpandServer(const HostID& server) {
  const TreeDataItem host = FindServerDataItem(server);
  if (!host->HasRecord()) return;
  host->record->SetExpanded(true);
  Repopulate();
}

// Returns true only when this call selected a row. With restoreAlways false, a false result can
// also mean that the selection was left alone. The context has to be taken before the call,
// because the rows it describes may be gone afterwards.
bool ConsoleTreeView::RebuildKeepingView(const TreeDataItem& subject, const SelectionContext& context,
                                         bool restoreAlways) {
  // The rows come and go during the rebuild: one change at most is reported, at the end.
  rebuilding_ = true;
  // The expanded state lives in the records, so it is saved before UpdateDataItem rebuilds them
  // and put back once the new rows are there.
  RememberExpandedRows();
  UpdateDataItem(subject, true);
  Repopulate();
  RestoreExpandedRows(context.selected);
  bool selected = false;
  const SharedPtr<SnapinItem> now = GetSelectedItem();
  // A selection that still stands on the row selected before is left alone. One that the
  // rebuild took away is put back (the selected row's records were rebuilt).
  if (restoreAlways || (context.selected.Get() != nullptr &&
                        (now.Get() == nullptr || !now->IsEqual(context.selected)))) {
    selected = SelectFirstMatching(context.selected, context.neighbour, context.parent);
  }
  rebuilding_ = false;
  NotifySelectionChanged();
  return selected;
}

// The selection is read before the backups and servers are rebuilt, as its row may not survive
// that. If nothing matches afterwards, the selection is cleared only when the item's server has
// left the connections storage; an item with no connection is left alone.
void ConsoleTreeView::RefreshTree() {
  UpdateClusters();
  SelectionContext context;
  GetSelectionContext(context);
  UpdateBackups(context);
  const TreeDataItem root = EnsureConnectionsRoot();
  if (RebuildKeepingView(root, context, true)) return;
  const SharedPtr<Connection> connection =
      context.selected.Get() != nullptr ? context.selected->GetConnection() : SharedPtr<Connection>();
  if (connection.Get() != nullptr && !GetConnectionsStorage().IsConnectionExist(connection->GetHostID())) {
    tree_->ClearSelection();
  }
}

void ConsoleTreeView::RebuildTree() {
  const TreeDataItem selected = GetSelectedDataItem();
  if (!selected->HasRecord()) return;
  // A selected row whose object is gone (a server just removed), or that is listed below one
  // (a disk of that server), is rebuilt away from the row above the highest of them.
  TreeDataItem rebuilt = selected;
  // The walk goes up to the top and a later hit overwrites an earlier one, so the highest missing
  // object decides. With group G, server S, target T and the selected disk D, where D, T and S are
  // gone, the result becomes T, then S, then G; G still exists and is the row rebuilt.
  for (TreeDataItem row = selected; row->HasRecord() && row->record->parent() != nullptr;
       row = DataItemOf(row->record->parent())) {
    if (row->item.Get() != nullptr && !row->item->IsExist()) rebuilt = DataItemOf(row->record->parent());
  }
  UpdateDataItem(rebuilt, true);
  Repopulate();
  // The selected row went with its object: the selection moves to the row rebuilt, so that
  // the pages show what is still there instead of the removed object.
  if (rebuilt.Get() != selected.Get()) FocusRecord(rebuilt->record);
}

// Keeps the scroll position by reading the top row before the rebuild and setting it again after;
// a negative value is not put back. The selection is restored only if the rebuild took it away.
void ConsoleTreeView::UpdateServer(const HostID& server) {
  const TreeDataItem host = FindServerDataItem(server);
  if (!host->HasRecord()) return;
  SelectionContext context;
  GetSelectionContext(context);
  const int top = tree_->GetTopRow();
  RebuildKeepingView(host, context, false);
  if (top >= 0) tree_->SetTopRow(top);
}

void ConsoleTreeView::RebuildServerFirstChild(const HostID& server) {
  const TreeDataItem first = FindServerFirstChild(server);
  if (!first->HasRecord()) return;
  tree_->BeginUpdate();
  UpdateDataItem(first, true);
  tree_->EndUpdate();
  Repopulate();
}

void ConsoleTreeView::UpdateServerRow(const HostID& server) {
  UpdateDataItem(FindServerDataItem(server), false);
  Repopulate();
}

// Looks at the direct children of the parent only: for a server inside a server group, the caller
// has to pass the group's record. A null parent means the servers root.
void ConsoleTreeView::RemoveServer(const HostID& server, LVConsoleTreeCtrlRecord* parent) {
  if (parent == nullptr) parent = tree_->FindTopRecord(SnapinItem::kServersRoot);
  if (parent == nullptr) return;
  if (!parent->HasChildren()) {
    if (tree_->FindRow(parent) >= 0) RemoveDataItem(DataItemOf(parent));
    return;
  }
  // Re-read after each removal so that every match is visited.
  for (bool removed = true; removed;) {
    removed = false;
    for (const std::unique_ptr<ui::ReportRecord>& child : parent->children()) {
      const TreeDataItem dataItem = DataItemOf(child.get());
      if (dataItem->item.Get() != nullptr && dataItem->item->GetHostID().IsEqual(server)) {
        RemoveDataItem(dataItem);
        removed = true;
        // Removal changes the vector being walked, so the loop is left at once and started again.
        // With rows A, S, S, B the first pass removes one S, the second the other, and the third
        // finds none and ends.
        break;
      }
    }
  }
}

// Removes one row at most and returns straight after it, because the list being walked has
// changed. A child is tested before the rows below it.
void ConsoleTreeView::RemoveSnapinItem(const SharedPtr<SnapinItem>& item) {
  if (item.Get() == nullptr) return;
  const TreeDataItem host = FindServerDataItem(item->GetHostID());
  if (!host->HasRecord()) return;
  for (const std::unique_ptr<ui::ReportRecord>& child : host->record->children()) {
    const TreeDataItem dataItem = DataItemOf(child.get());
    if (dataItem->item.Get() != nullptr && dataItem->item->IsEqual(item)) {
      RemoveDataItem(dataItem);
      return;
    }
    if (LVConsoleTreeCtrlRecord* below = FindChildRecord(child.get(), item)) {
      RemoveDataItem(DataItemOf(below));
      return;
    }
  }
}

// Removes from the end and reads the list afresh each time, so no iterator is held across a
// removal; the first child's own row stays.
void ConsoleTreeView::ClearServerFirstChild(const HostID& server) {
  const TreeDataItem first = FindServerFirstChild(server);
  if (!first->HasRecord()) return;
  while (first->record->HasChildren()) RemoveDataItem(DataItemOf(first->record->children().back().get()));
}

void ConsoleTreeView::RemoveHostChildItems(const HostID& server) {
  const TreeDataItem host = FindServerDataItem(server);
  if (!host->HasRecord()) return;
  while (host->record->HasChildren()) RemoveDataItem(DataItemOf(host->record->children().back().get()));
}

SharedPtr<SnapinItem> ConsoleTreeView::GetServerItem(const HostID& server) const {
  return FindServerDataItem(server)->item;
}

SharedPtr<SnapinItem> ConsoleTreeView::GetRootItem() const {
  return DataItemOf(tree_->FindTopRecord(SnapinItem::kServersRoot))->item;
}

// Groups are matched by name, not by object, among the server's direct children; a target group
// row without a group object is passed over.
SharedPtr<SnapinItem> ConsoleTreeView::FindTargetsGroup(const HostID& server, const SharedPtr<Group>& group) const {
  if (group.Get() == nullptr) return {};
  for (const std::unique_ptr<ui::ReportRecord>& child : ChildrenOf(FindServerDataItem(server))) {
    const SharedPtr<SnapinItem> own = GetItemOfRecord(child.get());
    if (own.Get() != nullptr && own->GetKind() == SnapinItem::kTargetGroup && own->GetGroup().Get() != nullptr &&
        own->GetGroup()->GetName() == group->GetName()) {
      return own;
    }
  }
  return {};
}

void ConsoleTreeView::RebuildHostItem(const HostID& server, const SharedPtr<SnapinItem>&) {
  UpdateServer(server);
}

void ConsoleTreeView::RefreshSelectedItemView() { RefreshTree(); }

void ConsoleTreeView::ReplaceHostID(const HostID&, const HostID&) {
  // The rows name their servers through their connections, which hold the new identity.
  RefreshTree();
}

// The refresh comes first, as SelectServer can find only a server that already has its row.
void ConsoleTreeView::ShowHostInGroup(const HostID& server) {
  RefreshTree();
  SelectServer(server);
}

void ConsoleTreeView::MoveTargetItem(const SharedPtr<Target>&, const SharedPtr<Group>&) {
  // The server's rows list each target under the group that now holds it.
  RefreshTree();
}

// The servers root is created before the backup branch, both for the row order and because
// EnsureConnectionsRoot creates it only while there are no records.
void ConsoleTreeView::OnInitialUpdate() {
  const TreeDataItem root = EnsureConnectionsRoot();
  // The backup branch follows the servers root, while the backup product is in use.
  EnsureBackupsRoot();
  RefreshTree();
  // The console opens on its servers: their rows show from the start.
  if (root->HasRecord()) {
    root->record->SetExpanded(true);
    Repopulate();
  }
}
