/*
 * Keeps two Back trails, folders keyed by path and tree nodes keyed by number. Opening something
 * records what was open before it; taking a step back removes that record and makes its target the
 * current one.
 */
#include "console/dialogs/image_browser/browser_history.h"

#include "foundation/values/text_compare.h"

void BrowserHistory::FolderOpened(const SharedPtr<ItemInfo>& entry) {
  const std::string last = lastOpened_.Get() != nullptr ? lastOpened_->path : std::string();
  if (EqualsIgnoringCase(last, entry->path)) return;
  SharedPtr<ItemInfo> previous = lastOpened_;
  lastOpened_ = entry;
  // emplace leaves an existing record alone: after opening A, B and A again, A still has no
  // predecessor, so Back cannot circle between the two.
  folderBack_.emplace(entry->path, previous);
}

SharedPtr<ItemInfo> BrowserHistory::TakeFolderBack(const std::string& path) {
  SharedPtr<ItemInfo> back;
  const auto found = folderBack_.find(path);
  if (found != folderBack_.end()) {
    back = found->second;
    folderBack_.erase(found);
  }
  lastOpened_ = back;
  return back;
}

void BrowserHistory::NodeOpened(uintptr_t node, uintptr_t previous) {
  // Opening the current back target adds no record: after 2 was opened from 1, TakeNodeBack(2)
  // makes 1 the target, and opening 1 is then the step back arriving.
  if (treeBackTarget_ != node) {
    treeBackTarget_ = previous;
    treeBack_.emplace(node, previous);
  }
  if (treeBack_.empty()) treeBackTarget_ = 0;
}

uintptr_t BrowserHistory::TakeNodeBack(uintptr_t node) {
  uintptr_t back = 0;
  const auto found = treeBack_.find(node);
  if (found != treeBack_.end()) {
    back = found->second;
    treeBack_.erase(found);
  }
  treeBackTarget_ = back;
  return back;
}

void BrowserHistory::ForgetNode(uintptr_t node) {
  treeBack_.erase(node);
  for (auto& pair : treeBack_) {
    // Nodes opened after the deleted one keep their record but lead to 0, so its number is not
    // handed out again.
    if (pair.second == node) pair.second = 0;
  }
  if (treeBackTarget_ == node) treeBackTarget_ = 0;
}
