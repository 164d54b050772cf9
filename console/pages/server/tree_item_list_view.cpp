#include "console/pages/server/tree_item_list_view.h"

#include <vector>

#include "console/controller/snapin_item.h"
#include "console/controller/snapin_item_field.h"
#include "console/controller/snapins_storage.h"
#include "platform/ui/controls/notifications.h"
#include "platform/ui/images/image.h"
#include "platform/ui/menu/menu.h"
#include "platform/ui/menu/popup_menu.h"
#include "platform/ui/window/virtual_keys.h"

namespace {

constexpr int kListMode = 2;

ui::ListView::Align AlignOf(int alignment) {
  switch (alignment) {
    case SnapinItemField::kRight: return ui::ListView::Align::kRight;
    case SnapinItemField::kCentre: return ui::ListView::Align::kCenter;
    default: return ui::ListView::Align::kLeft;
  }
}

}  // namespace

TreeItemListView::~TreeItemListView() = default;

SharedPtr<SnapinItem> TreeItemListView::GetSelectedItem() const { return ItemOfRow(GetNextSelectedItem(-1)); }

SharedPtr<SnapinItem> TreeItemListView::ItemOfRow(int row) const {
  if (row < 0 || row >= GetItemCount()) return {};
  const auto found = rows_.find(GetItemData(row));
  return found != rows_.end() ? found->second : SharedPtr<SnapinItem>();
}

void TreeItemListView::MakeColumns() {
  if (GetColumnCount() > 0 || item_.Get() == nullptr) return;
  const SharedPtr<SnapinItemFields> fields = item_->GetFields();
  for (const SharedPtr<SnapinItemField>& field : *fields) {
    if (field.Get() == nullptr || columns_.count(field->GetKey()) != 0) continue;
    const int column = InsertColumn(GetColumnCount(), field->GetCaption(), field->GetWidth(), AlignOf(field->GetAlignment()));
    columns_[field->GetKey()] = column;
  }
}

void TreeItemListView::SetItem(const SharedPtr<SnapinItem>& item) {
  item_ = item;
  MakeColumns();
  Refill();
  AfterSetItem();
}

void TreeItemListView::Refill() {
  DeleteAllItems();
  rows_.clear();
  if (item_.Get() == nullptr) return;
  std::vector<SharedPtr<SnapinItem>> children;
  item_->GetChildren(children, kListMode);
  for (const SharedPtr<SnapinItem>& child : children) {
    if (child.Get() == nullptr) continue;
    ui::Image icon;
    const int resource = child->GetImage(icon);
    int image = kNoIcon;
    if (!icon.IsNull()) {
      image = GetIconIndex(icon);
    } else if (resource > 0) {
      image = GetIconIndexById(static_cast<uint32_t>(resource));
    }
    const int row = InsertItem(-1, "", image == kNoIcon ? ui::ListView::kNoImage : image);
    const auto data = static_cast<uintptr_t>(row);
    rows_[data] = child;
    for (const auto& [key, column] : columns_) SetItemText(row, column, child->GetFieldValue(key));
    SetItemData(row, data);
  }
}

void TreeItemListView::Refresh() {
  const bool focused = HasFocus();
  Refill();
  if (sortColumn_ >= 0) SortItems(sortColumn_, sortAscending_);
  if (focused) SetFocus();
}

int TreeItemListView::FindItemIndex(const SharedPtr<SnapinItem>& item) const {
  if (item.Get() == nullptr) return -1;
  for (int row = 0; row < GetItemCount(); ++row) {
    const SharedPtr<SnapinItem> own = ItemOfRow(row);
    if (own.Get() != nullptr && own->IsEqual(item) && own->IsSameKind(item)) return row;
  }
  return -1;
}

void TreeItemListView::SelectItem(const SharedPtr<SnapinItem>& item) {
  int row = GetItemCount() > 0 ? 0 : -1;
  if (item.Get() != nullptr) {
    const int found = FindItemIndex(item);
    if (found >= 0) row = found;
  }
  if (row < 0) {
    TellController(-1);
    return;
  }
  SelectRow(row);
  EnsureVisible(row);
}

void TreeItemListView::SelectRow(int row) {
  // One row at a time, as the list's single selection keeps it.
  for (int other = GetNextSelectedItem(-1); other >= 0; other = GetNextSelectedItem(other)) {
    if (other != row) SetItemState(other, 0, ui::lvis::kSelected);
  }
  SetItemState(row, ui::lvis::kSelected | ui::lvis::kFocused, ui::lvis::kSelected | ui::lvis::kFocused);
}

void TreeItemListView::Localize() {
  if (item_.Get() == nullptr) return;
  // The shown item's own fields: a group lists the fields of the folders its children come from.
  const SharedPtr<SnapinItemFields> fields = item_->GetFields();
  for (const SharedPtr<SnapinItemField>& field : *fields) {
    const auto column = columns_.find(field->GetKey());
    if (column != columns_.end()) SetColumnText(column->second, field->GetCaption());
  }
  SetItem(item_);
}

bool TreeItemListView::OnReflectedNotify(ui::NotifyHeader& header, intptr_t& result) {
  result = 0;
  switch (header.code) {
    case ui::nm::kListItemChanged: {
      const auto& notice = reinterpret_cast<const ui::NotifyListView&>(header);
      const uint32_t before = ui::lvis::kSelected | ui::lvis::kFocused;
      if ((notice.changed & ui::kListChangedState) != 0 && (notice.old_state & before) == 0 &&
          (notice.new_state & ui::lvis::kSelected) != 0) {
        TellController(notice.item);
      }
      return false;
    }
    case ui::nm::kRightClick:
      ShowContextMenu(reinterpret_cast<const ui::NotifyListView&>(header).action);
      return true;
    case ui::nm::kListKeyDown: {
      const auto& notice = reinterpret_cast<const ui::NotifyListKeyDown&>(header);
      OnKeyDown(notice.key, notice.repeated);
      return false;
    }
    case ui::nm::kListColumnClick:
      OnHeaderClick(reinterpret_cast<const ui::NotifyListView&>(header).sub_item);
      return false;
    case ui::nm::kDoubleClick: return true;
    default: return false;
  }
}

void TreeItemListView::OnKeyDown(uint32_t key, bool repeated) {
  // A held key sends its command once.
  if (repeated) return;
  if (key == ui::vk::kInsert && item_.Get() != nullptr) {
    item_->OnCommand(kInsertCommand);
  } else if (key == ui::vk::kDelete) {
    if (const SharedPtr<SnapinItem> selected = GetSelectedItem(); selected.Get() != nullptr) {
      selected->OnCommand(kDeleteCommand);
    }
  }
}

void TreeItemListView::OnHeaderClick(int column) {
  if (column < 0 || column >= GetColumnCount()) return;
  sortAscending_ = column == sortColumn_ ? !sortAscending_ : true;
  sortColumn_ = column;
  SortItems(column, sortAscending_);
  SetSortArrow(column, sortAscending_);
}

void TreeItemListView::ShowContextMenu(ui::Point client) {
  const bool fromKey = client.x < 0;
  const HitInfo hit = fromKey ? HitInfo{GetNextSelectedItem(-1), true} : HitTest(client);
  if (!fromKey && hit.item >= 0) {
    SelectRow(hit.item);
    SetFocus();
  }
  // On a row's cells (or from the key) the selected row's menu, elsewhere the shown item's.
  SharedPtr<SnapinItem> owner = hit.on_item ? GetSelectedItem() : item_;
  if (hit.on_item && owner.Get() == nullptr) return;
  if (owner.Get() == nullptr) return;
  ui::Menu menu;
  owner->FillContextMenu(menu, 0);
  const ui::Menu* popup = menu.GetItemCount() > 0 ? menu.GetSubMenu(0) : nullptr;
  if (popup == nullptr || popup->GetItemCount() == 0) return;
  ui::Point at = client;
  if (fromKey) {
    const ui::Rect label = GetItemRect(GetNextSelectedItem(-1));
    at = {label.left + kMenuOffsetX, label.top + kMenuOffsetY};
  }
  const unsigned command = static_cast<unsigned>(ui::PopupMenu(*popup, this).Track(ClientToScreen(at)));
  if (command == 0) return;
  // The item that built the menu first, then the shown item; the page hears of one neither ran.
  if (owner->OnCommand(command)) return;
  if (owner.Get() != item_.Get() && item_.Get() != nullptr && item_->OnCommand(command)) return;
  TellController(static_cast<int>(command));
}

void HypervisorsListView::TellController(int row) {
  if (controller_ != nullptr) controller_->OnSelectionChanged(row);
}

void CVirtualHostsListView::TellController(int row) {
  if (controller_ != nullptr) controller_->OnSelectionChanged(row);
}

void CVirtualHostsListView::AfterSetItem() {
  if (GetItemCount() > 0) SelectRow(0);
}

void StoragePoolsView::TellController(int row) {
  if (controller_ != nullptr) controller_->OnSelectionChanged(row);
}
