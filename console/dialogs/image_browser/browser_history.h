#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "console/dialogs/image_browser/browser_records.h"
#include "foundation/memory/shared_ptr.h"

// The two histories behind the image browser's Back command: the folders opened in the list,
// each recorded once with the folder it was first opened from, and the tree nodes opened, each
// recorded once with the node opened before it. UI thread.
class BrowserHistory {
 public:
  // An entry was opened: when its path differs (ignoring case) from the last opened folder's, it
  // becomes the last opened folder and, unless its path is already recorded, is recorded with
  // the previous one.
  void FolderOpened(const SharedPtr<ItemInfo>& entry);
  // The folder the current folder (of `path`) was first opened from, taken out of the history;
  // none when it has no record. It becomes the last opened folder.
  SharedPtr<ItemInfo> TakeFolderBack(const std::string& path);

  // A tree node was opened after `previous`.
  void NodeOpened(uintptr_t node, uintptr_t previous);
  // The node `node` was first opened after, taken out of the history (0 when none); it becomes
  // the tree-back target.
  uintptr_t TakeNodeBack(uintptr_t node);
  // Forgets a node of the tree that is deleted.
  void ForgetNode(uintptr_t node);

  // Whether Back has somewhere to go: more than one folder pair, or a tree-back target.
  bool CanGoBack() const { return folderBack_.size() > 1 || treeBackTarget_ != 0; }
  std::size_t folder_pairs() const { return folderBack_.size(); }

 private:
  SharedPtr<ItemInfo> lastOpened_;
  std::map<std::string, SharedPtr<ItemInfo>> folderBack_;
  uintptr_t treeBackTarget_ = 0;
  std::map<uintptr_t, uintptr_t> treeBack_;
};
