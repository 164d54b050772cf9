#include "console/pages/devices/devices_list_view.h"

#include <memory>

#include "console/controller/snapin_item.h"
#include "console/controller/snapin_item_field.h"
#include "console/controller/snapins_storage.h"
#include "console/model/configuration_manager.h"
#include "console/model/connection.h"
#include "console/model/device.h"
#include "console/pages/devices/devices_list_view_ex_record.h"
#include "console/services/localization/localization_manager.h"
#include "console/services/options/options_view.h"
#include "console/shell/panes/console_controls_view_controller.h"
#include "platform/ui/images/image.h"
#include "platform/ui/report/report_notifications.h"

namespace {

// What the list shows without devices, as the report lists of the console say it.
constexpr const char* kNoDevicesText = "There are no items to show in this view.";

ui::ReportAlign AlignmentOf(int code) {
  switch (code) {
    case SnapinItemField::kCentre: return ui::ReportAlign::kCenter;
    case SnapinItemField::kRight: return ui::ReportAlign::kRight;
    default: return ui::ReportAlign::kLeft;
  }
}

bool Keeps(int filter, const Device& device) {
  const bool attached = !device.GetTargetName().empty();
  // A pass-through device is listed only while a target shows it.
  if (device.GetDeviceType().find("SPTI") != std::string::npos && !attached) return false;
  switch (filter) {
    case All: return true;
    case Attached: return attached;
    case NonAttached: return !attached;
    default: return false;
  }
}

}  // namespace

CDevicesListView::CDevicesListView() {
  SetImageManager(&icons_);
  SetNoItemsText(kNoDevicesText);
  SetHeaderStyle(GetConfigurationManager().GetViewOptions().GetReportHeaderStyle());
}

// The window goes before the icons it draws.
CDevicesListView::~CDevicesListView() { Destroy(); }

bool CDevicesListView::Create(ui::Window* parent, int id, const ui::Rect& rect) {
  if (!ui::ReportControl::Create(parent, id, "", rect)) return false;
  parent->OnNotifyRange(id, id, ui::rn::kKeyDown, [this](ui::NotifyHeader& header) {
    return OnKeyDown(reinterpret_cast<const ui::NotifyReport&>(header));
  });
  parent->OnNotifyRange(id, id, ui::rn::kSelectionChanged, [this](ui::NotifyHeader&) -> intptr_t {
    if (controller_ != nullptr) controller_->OnControlEvent(IConsoleControlsViewController::kSelectionChanged, GetSelectedItem());
    return 0;
  });
  // A double click opens nothing here, and the page does not hear of it.
  parent->OnNotifyRange(id, id, ui::rn::kDoubleClick, [](ui::NotifyHeader&) -> intptr_t { return 0; });
  return true;
}

void CDevicesListView::BuildColumns() {
  const SharedPtr<SnapinItemFields> fields = hostItem_->GetFields();
  if (fields.Get() == nullptr) return;
  int index = 0;
  for (const SharedPtr<SnapinItemField>& field : *fields) {
    ui::ReportColumn column;
    column.item_index = index;
    column.caption = field->GetCaption();
    column.width = field->GetWidth();
    column.align = AlignmentOf(field->GetAlignment());
    column.tree_column = index == 0;
    AddColumn(column);
    columnIndexes_[field->GetKey()] = index++;
  }
}

void CDevicesListView::SetHostItem(const SharedPtr<SnapinItem>& item) {
  hostItem_ = item;
  BeginUpdate();
  if (GetColumnCount() == 0 && hostItem_.Get() != nullptr) BuildColumns();
  FillRecords();
  Populate();
  // The rows exist only once the update ends (a populate inside one waits for its end).
  EndUpdate();
  ExpandAll(true);
}

void CDevicesListView::FillRecords() {
  // The rows go, and their selection with them.
  ClearSelection();
  records().RemoveAll();
  records_.clear();
  icons_.RemoveAll();
  if (hostItem_.Get() == nullptr) return;
  const SharedPtr<Connection> connection = hostItem_->GetConnection();
  if (connection.Get() == nullptr) return;
  const SharedPtr<Connection::Devices> devices = connection->GetDevices();
  if (devices.Get() == nullptr) return;

  SnapinsStorage& storage = GetSnapinsStorage();
  std::vector<SharedPtr<SnapinItem>> candidates;
  for (const SharedPtr<Device>& device : *devices) {
    if (device.Get() != nullptr && Keeps(filter_, *device)) candidates.push_back(storage.CreateDeviceItem(connection, device));
  }
  const SharedPtr<SnapinItemFields> fields = hostItem_->GetFields();
  const SnapinItemFields noFields;

  // Icon ids start at 1: 0 is "no icon" to the report control.
  uint32_t iconId = 1;
  int recordId = 0;
  for (const SharedPtr<SnapinItem>& item : candidates) {
    const SharedPtr<Device> device = item->GetDevice();
    // Every candidate takes an icon id, also one that gets no row of its own.
    const uint32_t rowIcon = iconId++;
    icons_.SetIcon(rowIcon, device->GetSmallIcon());
    if (!device->GetParent().empty()) continue;

    auto* row = static_cast<DevicesListViewExRecord*>(AddRecord(std::make_unique<DevicesListViewExRecord>(
        recordId, rowIcon, fields.Get() != nullptr ? *fields : noFields, item)));
    records_[static_cast<unsigned>(recordId)] = item;
    if (const std::string storageName = device->GetStorage(); !storageName.empty()) {
      if (const SharedPtr<Device> underlying = connection->FindDevice(storageName); underlying.Get() != nullptr) {
        const uint32_t childIcon = iconId++;
        icons_.SetIcon(childIcon, underlying->GetSmallIcon());
        ++recordId;
        row->AddChild(std::make_unique<DevicesListViewExRecord>(recordId, childIcon, *underlying));
        row->SetExpanded(true);
        records_[static_cast<unsigned>(recordId)] = storage.CreateDeviceItem(connection, underlying);
      }
    }
    ++recordId;
  }
}

void CDevicesListView::RefreshKeepingFocus() {
  BeginUpdate();
  const int focused = GetFocusedRow();
  FillRecords();
  Populate();
  EndUpdate();
  ExpandAll(true);
  if (focused != -1 && focused < GetRowCount()) {
    SelectRow(focused);
    SetFocus();
    SetFocusedRow(focused);
  }
}

SharedPtr<SnapinItem> CDevicesListView::GetItemOfRecord(unsigned recordId) const {
  const auto found = records_.find(recordId);
  return found != records_.end() ? found->second : SharedPtr<SnapinItem>();
}

SharedPtr<SnapinItem> CDevicesListView::ItemOfRow(int row) const {
  const ui::ReportRow* shown = GetRow(row);
  const auto* record = shown != nullptr ? dynamic_cast<const DevicesListViewExRecord*>(shown->record) : nullptr;
  return record != nullptr ? GetItemOfRecord(static_cast<unsigned>(record->GetRecordId())) : SharedPtr<SnapinItem>();
}

SharedPtr<SnapinItem> CDevicesListView::GetSelectedItem() const {
  const std::vector<int> selected = GetSelectedRows();
  return selected.empty() ? SharedPtr<SnapinItem>() : ItemOfRow(selected.front());
}

SharedPtr<CDevicesListView::ItemList> CDevicesListView::GetSelectedItems() const {
  SharedPtr<ItemList> items(new ItemList());
  for (const int row : GetSelectedRows()) {
    if (const SharedPtr<SnapinItem> item = ItemOfRow(row); item.Get() != nullptr) items->push_back(item);
  }
  return items;
}

intptr_t CDevicesListView::OnKeyDown(const ui::NotifyReport& notice) {
  // A held key repeats: only its first press counts.
  if (notice.key != ui::vk::kDelete || notice.repeated) return 0;
  const SharedPtr<SnapinItem> item = GetSelectedItem();
  // A child row's storage device names its parent device and stays.
  if (item.Get() == nullptr || item->GetDevice().Get() == nullptr || !item->GetDevice()->GetParent().empty()) return 0;
  RemoveDevice(item);
  return 0;
}

void CDevicesListView::RemoveDevice(const SharedPtr<SnapinItem>& item) { item->ExecuteCommand(kRemoveDeviceCommand); }

void CDevicesListView::Localize() {
  if (hostItem_.Get() != nullptr) {
    const SharedPtr<SnapinItemFields> fields = GetSnapinsStorage().GetFields(hostItem_->GetKind());
    for (const SharedPtr<SnapinItemField>& field : *fields) {
      if (const auto column = columnIndexes_.find(field->GetKey()); column != columnIndexes_.end()) {
        SetColumnCaption(column->second, field->GetCaption());
      }
    }
    SetHostItem(hostItem_);
  }
  SetNoItemsText(kNoDevicesText);
}
