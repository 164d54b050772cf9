/*
 * Lists the child items of one console item as report rows, with a device's storage device as a
 * nested row below it. Each row carries a key into rowItems_, and selection, notifications and the
 * context menu go through that map to reach the item behind a row. SetItem rebuilds the rows, the
 * map and the icon numbers together, so a key is valid until the next fill. The parent window has
 * to be given to Route for selection changes and clicks to be handled.
 */
#include "console/pages/storage/devices_list_ctrl.h"

#include <memory>
#include <string>

#include "console/controller/snapin_item.h"
#include "console/controller/snapin_item_field.h"
#include "console/controller/snapins_storage.h"
#include "console/model/connection.h"
#include "console/model/device.h"
#include "console/pages/controls/iconsole_context_menu_controller.h"
#include "console/pages/storage/devices_list_record.h"
#include "console/shell/panes/console_controls_view_controller.h"
#include "platform/ui/menu/menu.h"
#include "platform/ui/menu/popup_menu.h"
#include "platform/ui/report/report_notifications.h"
#include "platform/ui/report/report_rows.h"

namespace {

constexpr int kTargetKind = 2600;

// A row and the key of its item in the list's map.
class DevicesListCtrlRecord : public ui::ReportRecord {
 public:
  explicit DevicesListCtrlRecord(unsigned key) : key_(key) {}
  unsigned key() const { return key_; }

 private:
  unsigned key_;
};

}  // namespace

DevicesListCtrl::DevicesListCtrl() = default;

DevicesListCtrl::~DevicesListCtrl() { Destroy(); }

bool DevicesListCtrl::Create(ui::Window* parent) {
  if (!ui::ReportControl::Create(parent, kId, "", ui::Rect::FromSize(0, 0, 200, 200), ui::style::kVisible)) return false;
  SetImageManager(&images_);
  CreateColumns();
  return true;
}

// The handlers are registered with the parent but capture this list, so the list must still exist
// whenever the parent delivers them. A double click reports the selection just as a selection
// change does.
void DevicesListCtrl::Route(ui::Window& parent) {
  parent.OnNotifyRange(kId, kId, ui::rn::kSelectionChanged, [this](ui::NotifyHeader&) -> intptr_t {
    NotifySelection();
    return 0;
  });
  parent.OnNotifyRange(kId, kId, ui::rn::kDoubleClick, [this](ui::NotifyHeader&) -> intptr_t {
    NotifySelection();
    return 0;
  });
  parent.OnNotifyRange(kId, kId, ui::rn::kRightClick, [this](ui::NotifyHeader& header) {
    // The cast relies on the right-click notification carrying the larger report structure, whose
    // point is read in OnRightClick.
    return OnRightClick(reinterpret_cast<const ui::NotifyReport&>(header));
  });
}

void DevicesListCtrl::CreateColumns() {
  const SharedPtr<SnapinItemFields> fields = GetSnapinsStorage().GetFields(kTargetKind);
  if (fields.Get() == nullptr) return;
  int index = 0;
  for (const SharedPtr<SnapinItemField>& field : *fields) {
    ui::ReportColumn column;
    column.item_index = index++;
    column.caption = field->GetCaption();
    column.width = field->GetWidth();
    // The first column draws the storage rows below their devices.
    column.tree_column = index == 1;
    AddColumn(column);
  }
}

// Gives the icon the next free number in images_, with 0 standing for no icon. SetItem restarts
// the numbers at 1, so a refill overwrites the earlier icons.
uint32_t DevicesListCtrl::IconNumber(const ui::Image& icon) {
  if (icon.IsNull()) return 0;
  const uint32_t number = nextIcon_++;
  images_.SetIcon(number, icon);
  return number;
}

void DevicesListCtrl::SetItem(const SharedPtr<SnapinItem>& item) {
  BeginUpdate();
  item_ = item;
  // Read before the records go, as removing them loses the selection. What is remembered is a row
  // position and not an item.
  const std::vector<int> selected = GetSelectedRows();
  const int remembered = selected.empty() ? 0 : selected.front();
  records().RemoveAll();
  rowItems_.clear();
  nextIcon_ = 1;
  if (item_.Get() != nullptr) {
    std::vector<SharedPtr<SnapinItem>> children;
    item_->GetChildren(children, 0);
    const SharedPtr<SnapinItemFields> fields = item_->GetFields();
    const SharedPtr<Connection>& connection = item_->GetConnection();
    unsigned key = 0;
    for (const SharedPtr<SnapinItem>& child : children) {
      const SharedPtr<Device>& device = child->GetDevice();
      // A device that names a parent gets no row of its own; a child item without a device does.
      if (child.Get() == nullptr || (device.Get() != nullptr && !device->GetParent().empty())) continue;
      ui::Image icon;
      child->GetImage(icon);
      auto record = std::make_unique<DevicesListCtrlRecord>(key);
      bool first = true;
      for (const SharedPtr<SnapinItemField>& field : fields.Get() != nullptr ? *fields : SnapinItemFields()) {
        ui::ReportRecordItem& cell = record->AddItem(child->GetFieldValue(field->GetKey()));
        if (first) cell.icon = IconNumber(icon.IsNull() && device.Get() != nullptr ? device->GetSmallIcon() : icon);
        first = false;
      }
      rowItems_[key] = child;
      const SharedPtr<Device> storage = device.Get() != nullptr && !device->GetStorage().empty() && connection.Get() != nullptr
                                            ? connection->FindDevice(device->GetStorage())
                                            : SharedPtr<Device>();
      if (storage.Get() != nullptr) {
        // The nested row takes a key of its own: if the first device has a storage device, they
        // use 0 and 1 and the next device starts at 2.
        ++key;
        auto child_row = std::make_unique<DevicesListCtrlRecord>(key);
        // These four cells fill the first four columns by position, independently of the item's
        // fields.
        child_row->AddItem(storage->GetDeviceName()).icon = IconNumber(storage->GetSmallIcon());
        child_row->AddItem(storage->GetLun());
        child_row->AddItem(storage->GetDeviceType());
        child_row->AddItem(DeviceStateText(storage->GetState()));
        rowItems_[key] = GetSnapinsStorage().CreateDeviceItem(connection, storage);
        record->AddChild(std::move(child_row));
        record->SetExpanded(true);
      }
      AddRecord(std::move(record));
      ++key;
    }
  }
  Populate();
  ExpandAll(true);
  EndUpdate();
  if (GetRowCount() > 0) {
    // If row 5 was selected and only three rows remain, the selection falls back to row 0. A fill
    // that leaves rows also takes the keyboard focus.
    const int row = remembered < GetRowCount() ? remembered : 0;
    SelectRow(row);
    SetFocusedRow(row);
    SetFocus();
  }
}

SharedPtr<SnapinItem> DevicesListCtrl::GetSelectedDevice() const {
  const std::vector<SharedPtr<SnapinItem>> selected = GetSelectedDevices();
  return selected.empty() ? SharedPtr<SnapinItem>() : selected.front();
}

// Maps the selected rows back to items through their keys; a row without a record of this list's
// type or without a known item is left out.
std::vector<SharedPtr<SnapinItem>> DevicesListCtrl::GetSelectedDevices() const {
  std::vector<SharedPtr<SnapinItem>> items;
  for (const int row : GetSelectedRows()) {
    const ui::ReportRow* shown = GetRow(row);
    const auto* record = shown != nullptr ? dynamic_cast<const DevicesListCtrlRecord*>(shown->record) : nullptr;
    if (record == nullptr) continue;
    const auto found = rowItems_.find(record->key());
    if (found != rowItems_.end() && found->second.Get() != nullptr) items.push_back(found->second);
  }
  return items;
}

void DevicesListCtrl::NotifySelection() {
  if (controlsController_ != nullptr) {
    controlsController_->OnControlEvent(IConsoleControlsViewController::kSelectionChanged, GetSelectedDevice());
  }
}

// A click outside the rows opens no menu. The selection is reported first, then the first selected
// item fills the menu and gets the chosen command. A command it does not take goes to the menu
// controller, if one is set; 0 means that nothing was chosen.
intptr_t DevicesListCtrl::OnRightClick(const ui::NotifyReport& notice) {
  const ui::ReportHitInfo hit = HitTest(notice.point);
  if (hit.row < 0) return 0;
  NotifySelection();
  const SharedPtr<SnapinItem> selected = GetSelectedDevice();
  ui::Menu menu;
  if (selected.Get() == nullptr || !selected->FillContextMenu(menu, 0) || menu.GetSubMenu(0) == nullptr) return 0;
  const int command = ui::PopupMenu(*menu.GetSubMenu(0), this).Track(ClientToScreen(notice.point));
  if (command == 0) return 0;
  if (!selected->ExecuteCommand(static_cast<unsigned>(command)) && menuController_ != nullptr) {
    menuController_->OnContextMenuCommand(command);
  }
  return 0;
}

void DevicesListCtrl::Localize() {
  const SharedPtr<SnapinItemFields> fields = GetSnapinsStorage().GetFields(kTargetKind);
  if (fields.Get() != nullptr) {
    // Bounded by both counts, since the columns were made earlier and the field list may by now
    // have another length.
    for (int index = 0; index < static_cast<int>(fields->size()) && index < GetColumnCount(); ++index) {
      SetColumnCaption(index, (*fields)[index]->GetCaption());
    }
  }
  // The report kit's own text for an empty list.
  SetNoItemsText("There are no items to show.");
  SetItem(item_);
}
