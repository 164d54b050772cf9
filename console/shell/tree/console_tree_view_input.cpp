// How the navigation tree reacts to the user: the context menus of its items and of its
// background, the removal questions in front of a device's removal, the Enter, Insert and
// Delete keys and the double click. The tree never knows what a command does: the item runs it.
#include <utility>

#include "console/controller/snapin_item.h"
#include "console/model/connection.h"
#include "console/model/device.h"
#include "console/model/mirrored_device.h"
#include "console/services/localization/localization_manager.h"
#include "console/services/log_manager.h"
#include "console/shell/controls/device_removal.h"
#include "console/shell/tree/console_tree_view.h"
#include "console/shell/tree/lv_console_tree_ctrl.h"
#include "console/shell/tree/lv_console_tree_ctrl_record.h"
#include "foundation/values/text_compare.h"
#include "platform/ui/menu/menu.h"
#include "platform/ui/menu/popup_menu.h"
#include "platform/ui/report/report_notifications.h"
#include "platform/ui/report/report_rows.h"

namespace {

// The background's menu, translated. The backup server entry stays out: the backup product is
// not available here.
ui::Menu BackgroundMenu() {
  ui::Menu menu;
  ui::Menu& popup = menu.AppendSubMenu("");
  popup.AppendCommand(ConsoleTreeView::kAddServerCommand, "IDS_CTX_MENU_ADD_HOSTS");
  popup.AppendSeparator();
  popup.AppendCommand(ConsoleTreeView::kBackgroundRefreshCommand, "IDS_CTX_MENU_REFRESH");
  GetLocalizationManager().LocalizeMenu(&menu);
  return menu;
}

}  // namespace

void ConsoleTreeView::SetDoubleClickHandler(std::function<bool(const SharedPtr<SnapinItem>&)> handler) {
  doubleClick_ = std::move(handler);
}

void ConsoleTreeView::OnContextMenu(ui::Point screen, LVConsoleTreeCtrlRecord* record) {
  ui::Menu menu;
  SharedPtr<SnapinItem> item;
  if (record != nullptr) {
    const TreeDataItem dataItem = DataItemOf(record);
    if (!dataItem->HasRecord() || dataItem->item.Get() == nullptr) return;
    item = dataItem->item;
    if (!item->FillContextMenu(menu, 0)) return;
  } else {
    menu = BackgroundMenu();
    item = GetRootItem();
  }
  const ui::Menu* popup = menu.GetItemCount() > 0 ? menu.GetSubMenu(0) : nullptr;
  if (popup == nullptr || item.Get() == nullptr) return;
  if (screen.x == -1) {
    // Asked for from the keyboard: by the row's cell, or by the tree's corner without a row.
    const int row = record != nullptr ? tree_->FindRow(record) : -1;
    const ui::Point corner = row >= 0 ? ui::Point{tree_->GetCellRect(row, 0).left, tree_->GetCellRect(row, 0).top}
                                      : ui::Point{0, 0};
    screen = tree_->ClientToScreen({corner.x + kMenuOffsetX, corner.y + kMenuOffsetY});
  }
  unsigned command = static_cast<unsigned>(ui::PopupMenu(*popup, this).Track(screen));
  if (command == 0) return;
  if (IsDeviceRemovalCommand(command) && item->GetDevice().Get() != nullptr) {
    command = AskRemoval(*item, command, GetSelectedConnection());
    if (command == 0) return;
  }
  item->ExecuteCommand(command);
}

unsigned ConsoleTreeView::AskRemoval(const SnapinItem& item, unsigned command,
                                     const SharedPtr<Connection>& connection) {
  const Device& device = *item.GetDevice();
  // A device that belongs to another device goes with that one.
  if (!device.GetParent().empty()) return 0;
  std::string server;
  if (connection.Get() != nullptr) {
    server = connection->GetHostID().GetValueText();
  } else if (IsMirroredDevice(device)) {
    GetLogManager().LogError(0, "ConsoleTreeView::OnContextMenu>>An unexpected error occurred! connection = null");
  }
  return AskDeviceRemoval(device, command, kRemoveDeviceWithChildCommand, server);
}

bool ConsoleTreeView::OnTreeKeyDown(uint32_t key) {
  switch (key) {
    case ui::vk::kReturn: SendKeyActionToSelection(SnapinItem::kKeyEnter); return false;
    case ui::vk::kInsert: SendKeyActionToSelection(SnapinItem::kKeyInsert); return false;
    case ui::vk::kDelete: {
      const SharedPtr<SnapinItem> item = GetSelectedItem();
      if (item.Get() == nullptr || item->GetDevice().Get() == nullptr) {
        SendKeyActionToSelection(SnapinItem::kKeyDelete);
        return false;
      }
      const unsigned command = AskRemoval(*item, kRemoveDeviceCommand, item->GetConnection());
      if (command == 0) return true;
      item->ExecuteCommand(command);
      return false;
    }
    case ui::vk::kApps: {
      const int row = tree_->GetFocusedRow();
      LVConsoleTreeCtrlRecord* record =
          row >= 0 ? static_cast<LVConsoleTreeCtrlRecord*>(tree_->GetRow(row)->record) : nullptr;
      OnContextMenu({-1, -1}, record);
      return true;
    }
    default: return false;
  }
}

bool ConsoleTreeView::OnTreeDoubleClick(ui::Point client) {
  if (doubleClick_ && doubleClick_(GetSelectedItem())) return true;
  const std::vector<int> selected = tree_->GetSelectedRows();
  if (selected.empty() || !tree_->GetRowRect(selected.front()).Contains(client)) return false;
  const int row = selected.front();
  return tree_->ExpandRow(row, !tree_->GetRow(row)->IsExpanded());
}
