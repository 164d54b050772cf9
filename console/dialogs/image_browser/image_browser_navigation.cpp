// How the image browser moves through the server's image folders, disks and folders: opening
// an entry in the list, the tree's nodes and their children, the disk view and Back.
#include <algorithm>

#include "console/dialogs/image_browser/file_browser_list_record.h"
#include "console/dialogs/image_browser/file_list_ctrl.h"
#include "console/dialogs/image_browser/open_image_dialog.h"
#include "platform/ui/controls/tree_view.h"

// Makes the entry the open folder, lists it and rebuilds the rows from listing_. The entry comes
// by value, so it stays alive when the record it was taken from is removed below.
void COpenImageDialog::OpenEntry(SharedPtr<ItemInfo> entry) {
  if (entry.Get() == nullptr || list_ == nullptr) return;
  // Set before the request: if the listing fails, listing_ is empty and the list shows an empty
  // folder under the path asked for.
  currentFolder_ = entry;
  history_.FolderOpened(entry);
  ListDir(entry);
  // Node 0 has no entry, so this call ends the tile view if it is on and brings back the file
  // columns for the disk's contents.
  if (entry->isDisk != 0) SetListLayout(0);
  list_->EnableContextMenu(entry->isRoot == 0);
  list_->BeginUpdate();
  list_->records().RemoveAll();
  for (std::size_t i = 0; i < listing_.items.size(); ++i) {
    const SharedPtr<ItemInfo>& item = listing_.items[i];
    // Every path ends in a backslash, files included: "Images\" and "a.img" give "Images\a.img\".
    // Children can then be appended directly, while OnOpen and DeleteEntry cut the last character
    // off again.
    item->path = entry->path + item->name + "\\";
    item->isRoot = 0;
    auto record = std::make_unique<FileBrowserListRecord>();
    if (item->isFolder != 0) {
      record->SetFolder(item, static_cast<int>(GetListIconIndex(kFolderImage)));
    } else if (item->isFile != 0) {
      record->SetFile(item, static_cast<int>(FileIconIndex()));
    } else if (item->isDisk != 0) {
      // Disk details are matched to items by position; an item beyond the end of the disks gets
      // empty details.
      const DiskDrivesInfo disk = i < listing_.disks.size() ? listing_.disks[i] : DiskDrivesInfo{};
      record->SetDisk(kDiskCaption, item, disk.totalText, disk.freeText, disk.usedPercent, true);
    }
    list_->AddRecord(std::move(record));
  }
  list_->Populate();
  list_->EndUpdate();
  list_->ClearSelection();
  SetDlgItemText(kFileNameBox, "");
}

// Works from the deepest nodes up and forgets each one in nodeEntries_ and the history before the
// tree drops it. Otherwise both would keep handles of nodes that no longer exist, and Back could
// return to one.
void COpenImageDialog::DeleteNodeChildren(uintptr_t node) {
  for (uintptr_t child : tree()->GetChildren(node)) {
    DeleteNodeChildren(child);
    nodeEntries_.erase(child);
    history_.ForgetNode(child);
  }
  tree()->DeleteChildren(node);
}

void COpenImageDialog::DeleteNode(uintptr_t node) {
  DeleteNodeChildren(node);
  nodeEntries_.erase(node);
  history_.ForgetNode(node);
  // With no node marked as open, the next SelectTreeItem call opens its node in full instead of
  // taking it for the current one.
  if (openedNode_ == node) openedNode_ = 0;
  tree()->DeleteItem(node);
}

// Replaces the node's children by the disks and folders in listing_, so it has to follow a ListDir
// for the same node. Files appear in the list only.
void COpenImageDialog::FillTreeChildren(uintptr_t node) {
  const SharedPtr<ItemInfo> parent = EntryOf(node);
  if (parent.Get() == nullptr) return;
  DeleteNodeChildren(node);
  std::vector<SharedPtr<ItemInfo>> children;
  for (const SharedPtr<ItemInfo>& item : listing_.items) {
    if (item->isDisk != 0 || item->isFolder != 0) children.push_back(item);
  }
  // The tree keeps its children in insertion order: they go in sorted by their text.
  std::stable_sort(children.begin(), children.end(),
                   [](const SharedPtr<ItemInfo>& a, const SharedPtr<ItemInfo>& b) { return a->name < b->name; });
  for (const SharedPtr<ItemInfo>& item : children) {
    // The node gets an entry of its own with the path built from the parent, because items in
    // listing_ receive a path only when OpenEntry shows them.
    SharedPtr<ItemInfo> entry(new ItemInfo);
    entry->isDisk = item->isDisk;
    entry->isFolder = item->isFolder;
    entry->name = item->name;
    entry->path = parent->path + item->name + "\\";
    AddTreeNode(node, item->name, item->isDisk != 0 ? kDiskImage : kFolderImage, entry);
  }
}

// Opens a node: marks it, selects it, records the step for Back, sets the layout and fills the
// list.
void COpenImageDialog::SelectTreeItem(uintptr_t node) {
  if (node == 0) return;
  const uintptr_t previous = openedNode_;
  // Has to come before SelectItem, whose notice OnNotify compares with openedNode_.
  openedNode_ = node;
  tree()->SelectItem(node);
  const SharedPtr<ItemInfo> entry = EntryOf(node);
  // Nothing is left to do if the node and its folder are both open already. The paths differ when
  // the user has gone deeper through the list; selecting the same node then brings its own folder
  // back.
  if (node == previous && entry.Get() != nullptr && currentFolder_.Get() != nullptr &&
      entry->path == currentFolder_->path) {
    return;
  }
  history_.NodeOpened(node, previous);
  // The layout comes before the rows, since changing it removes all records.
  SetListLayout(node);
  OpenEntry(entry);
}

// Switches to disk tiles for the computer's root and back to file columns for any other node.
// Between two ordinary folders diskView_ is false, so columns and records stay as they are.
void COpenImageDialog::SetListLayout(uintptr_t node) {
  if (list_ == nullptr) return;
  list_->BeginUpdate();
  // The disks of the computer's root show as tiles, wherever the server lists that root.
  const SharedPtr<ItemInfo> entry = EntryOf(node);
  if (entry.Get() != nullptr && entry->isRoot != 0 && entry->name == kComputerRoot) {
    list_->records().RemoveAll();
    for (int column = 0; column < list_->GetColumnCount(); ++column) list_->SetColumnVisible(column, false);
    list_->SetColumnVisible(FileBrowserListRecord::kDiskTileColumn, true);
    list_->SetGroupOrder({{FileBrowserListRecord::kDiskCaptionColumn, true}});
    diskView_ = true;
  } else if (diskView_) {
    list_->records().RemoveAll();
    list_->SetGroupOrder({});
    for (int column = 0; column < list_->GetColumnCount(); ++column) {
      // Columns numbered below kDiskCaptionColumn are shown, the others hidden, which takes away
      // the tile and its group caption.
      list_->SetColumnVisible(column, column < FileBrowserListRecord::kDiskCaptionColumn);
    }
    diskView_ = false;
  }
  list_->Populate();
  list_->EndUpdate();
}

// The tree and the list each have their own way back: nodes if the tree has the focus, folders
// otherwise. A null or zero step means there is nothing to go back to.
void COpenImageDialog::OnBack() {
  if (tree()->HasFocus()) {
    const uintptr_t selected = tree()->GetSelectedItem();
    if (selected == 0) return;
    const uintptr_t back = history_.TakeNodeBack(selected);
    if (back == 0) return;
    SelectTreeItem(back);
    SetFocus();
    return;
  }
  const SharedPtr<ItemInfo> back =
      history_.TakeFolderBack(currentFolder_.Get() != nullptr ? currentFolder_->path : std::string());
  if (back.Get() != nullptr) OpenEntry(back);
}
