#pragma once

// A tree view: items with a text, an icon of an image manager, a number of the program's own,
// children, and the selected item. Selecting an item (the user's click or SelectItem) notifies
// the parent with nm::kTreeSelChanged; a double click with nm::kDoubleClick.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/controls/control.h"

class QVariant;

namespace ui {

class ImageManager;

// nm::kTreeSelChanged and nm::kDoubleClick: the item concerned (0: none).
struct NotifyTreeView {
  NotifyHeader header;
  uintptr_t item = 0;
};

// Contract as Control. Items are named by handles that stay valid until the item is deleted;
// 0 names no item (and, as a parent, the top level). UI thread.
class TreeView : public Control {
 public:
  static constexpr uintptr_t kRoot = 0;
  static constexpr int kNoImage = -1;

  TreeView() = default;

  // A new last child of `parent` with icon `image` of the image list; 0 when `parent` is no item.
  uintptr_t InsertItem(uintptr_t parent, std::string_view text, int image = kNoImage);
  // Deletes the item and everything below it; the top level for kRoot.
  bool DeleteItem(uintptr_t item);
  bool DeleteChildren(uintptr_t item);
  std::string GetItemText(uintptr_t item) const;
  bool SetItemData(uintptr_t item, uintptr_t data);
  uintptr_t GetItemData(uintptr_t item) const;
  // The parent of an item (0 for a top-level item or no item).
  uintptr_t GetParentItem(uintptr_t item) const;
  // The children of `parent` in order (the top level for kRoot).
  std::vector<uintptr_t> GetChildren(uintptr_t parent) const;
  bool Expand(uintptr_t item, bool expand = true);
  bool IsExpanded(uintptr_t item) const;
  // Selects an item (0: none), notifying the parent when the selection changes.
  bool SelectItem(uintptr_t item);
  uintptr_t GetSelectedItem() const;

  // The icons of the items: ids of `images` (kept by the caller while the tree uses them).
  void SetImageList(const ImageManager* images, int size = 16);

 protected:
  QWidget* CreateWidget(QWidget* parent, std::string_view text, uint32_t style) override;
  const char* WindowClass() const override { return "SysTreeView32"; }

 private:
  friend class TreeViewWidget;
  QVariant IconOf(int image) const;
  void NotifyItem(int code, uintptr_t item);
  const ImageManager* images_ = nullptr;
  int image_size_ = 16;
};

}  // namespace ui
