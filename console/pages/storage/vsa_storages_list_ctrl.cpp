#include "console/pages/storage/vsa_storages_list_ctrl.h"

#include <memory>
#include <vector>

#include "console/controller/snapin_item.h"
#include "console/model/appliance_storage.h"
#include "console/model/configuration_manager.h"
#include "console/model/connection.h"
#include "console/model/vsa_server.h"
#include "console/pages/controls/iconsole_context_menu_controller.h"
#include "console/services/branding/size_units.h"
#include "console/services/localization/localization_manager.h"
#include "console/services/options/options_view.h"
#include "console/tree/item_menus.h"
#include "foundation/values/text_compare.h"
#include "platform/ui/controls/control_style.h"
#include "platform/ui/images/icon_resources.h"
#include "platform/ui/menu/menu.h"
#include "platform/ui/menu/popup_menu.h"

namespace {

// The header is this low whatever the font.
constexpr int kHeaderHeight = 17;

struct StorageColumn {
  const char* createdCaption;
  const char* captionKey;
  int width;
};

// The captions the list is made with, as the appliance's first release named them, and the
// keys that replace them.
constexpr StorageColumn kStorageColumns[] = {
    {"Name", "IDS_HOST_CFG_PAGE_VSA_STORAGES_LIST_COLUMN_NAME", 130},
    {"Discription", "IDS_HOST_CFG_PAGE_VSA_STORAGES_LIST_COLUMN_DESCRIPTION", 170},
    {"Bus Info", "IDS_HOST_CFG_PAGE_VSA_STORAGES_LIST_COLUMN_BUS_INFO", 120},
    {"Size", "IDS_HOST_CFG_PAGE_VSA_STORAGES_LIST_COLUMN_SIZE", 80},
    {"File System", "IDS_HOST_CFG_PAGE_VSA_STORAGES_LIST_COLUMN_FILE_SYSTEM", 80},
    {"State", "IDS_HOST_CFG_PAGE_VSA_STORAGES_LIST_COLUMN_STATE", 90},
};
constexpr uint32_t kStorageIcons[] = {VSAStoragesListCtrl::kDiskIcon, VSAStoragesListCtrl::kMountedIcon,
                                      VSAStoragesListCtrl::kUnmountedIcon, VSAStoragesListCtrl::kNoFileSystemIcon};
// Sizes show as whole megabytes without a unit: the column's caption carries it.
constexpr int kMegabytes = 2;
constexpr int kBytes = 0;

void AddDescriptorCells(ui::ReportRecord& record, const VSAStorageDescriptor& storage, uint32_t icon) {
  record.AddItem(storage.GetLogicalName()).icon = icon;
  record.AddItem(storage.GetDescription());
  record.AddItem(storage.GetBusInfo());
  ui::ReportRecordItem& size = record.AddItem(FormatSize(storage.GetSize(), kMegabytes, kBytes, false));
  size.sort_number = static_cast<double>(storage.GetSize());
}

uint32_t VolumeIcon(const VSAStorageDiskVolume& volume) {
  if (!volume.HasFileSystem()) return VSAStoragesListCtrl::kNoFileSystemIcon;
  return volume.IsMounted() ? VSAStoragesListCtrl::kMountedIcon : VSAStoragesListCtrl::kUnmountedIcon;
}

}  // namespace

VSAStoragesListRecord::VSAStoragesListRecord(const SharedPtr<VSAStorageDisk>& disk) : kind_(kDiskRow), disk_(disk) {
  if (disk_.Get() == nullptr) return;
  AddDescriptorCells(*this, *disk_, VSAStoragesListCtrl::kDiskIcon);
  AddItem();
  AddItem();
}

VSAStoragesListRecord::VSAStoragesListRecord(const SharedPtr<VSAStorageDiskVolume>& volume)
    : kind_(kVolumeRow), volume_(volume) {
  if (volume_.Get() == nullptr) return;
  AddDescriptorCells(*this, *volume_, VolumeIcon(*volume_));
  AddItem(volume_->GetFileSystem());
  AddItem(volume_->GetState());
}

std::string VSAStoragesListRecord::GetName() const {
  if (disk_.Get() != nullptr) return disk_->GetLogicalName();
  if (volume_.Get() != nullptr) return volume_->GetLogicalName();
  return {};
}

VSAStoragesListCtrl::VSAStoragesListCtrl() {
  int index = 0;
  for (const StorageColumn& column : kStorageColumns) {
    ui::ReportColumn shown;
    shown.item_index = index;
    shown.caption = column.createdCaption;
    // The report control sizes no column by its content: each starts wide enough for its texts.
    shown.width = column.width;
    shown.tree_column = index == 0;
    AddColumn(shown);
    ++index;
  }
  const ui::Color listColor = FromColorRef(GetConfigurationManager().GetViewOptions().GetListBackgroundColor());
  SetBackgroundColor(listColor);
  // Faint lines between the rows, dotted ones down the disks' volumes; the header neither sorts
  // nor moves its columns.
  SetGridLines(ui::ReportLineStyle::kSolid, ui::ReportLineStyle::kNone);
  SetGridColor(listColor);
  SetTreeLines(ui::ReportLineStyle::kDotted);
  AllowColumnSort(false);
  SetImageManager(&images_);
  // A low flat header whose captions never wrap.
  SetHeaderHeight(kHeaderHeight);
}

VSAStoragesListCtrl::~VSAStoragesListCtrl() { Destroy(); }

bool VSAStoragesListCtrl::Create(ui::Window* parent, const ui::Rect& rect) {
  if (!ui::ReportControl::Create(parent, kControlId, "", rect, ui::cs::kHidden)) return false;
  for (const uint32_t icon : kStorageIcons) images_.SetIcon(icon, ui::ResourceIcons().Get(icon, 16));
  parent->OnNotifyRange(kControlId, kControlId, ui::rn::kRightClick, [this](ui::NotifyHeader& header) {
    return OnRightClick(reinterpret_cast<const ui::NotifyReport&>(header));
  });
  return true;
}

void VSAStoragesListCtrl::SetServerItem(const SharedPtr<SnapinItem>& item) {
  item_ = item;
  const VSAStoragesListRecord* selected = GetSelectedRecord();
  const std::string remembered = selected != nullptr ? selected->GetName() : std::string();
  BeginUpdate();
  records().RemoveAll();
  const SharedPtr<Connection> connection = item.Get() != nullptr ? item->GetConnection() : SharedPtr<Connection>();
  const SharedPtr<VSAServer> appliance =
      connection.Get() != nullptr ? connection->GetVSAServer() : SharedPtr<VSAServer>();
  if (appliance.Get() != nullptr && appliance->IsLoggedIn()) {
    for (const SharedPtr<VSAStorageDisk>& disk : appliance->GetDisks()) {
      ui::ReportRecord* diskRecord = AddRecord(std::make_unique<VSAStoragesListRecord>(disk));
      for (const SharedPtr<VSAStorageDiskVolume>& volume : disk->GetVolumes()) {
        diskRecord->AddChild(std::make_unique<VSAStoragesListRecord>(volume));
      }
      diskRecord->SetExpanded(true);
    }
  }
  Populate();
  EndUpdate();
  ExpandAll(true);
  const int row = FindRowByName(remembered);
  if (row < 0) return;
  if (IsVisible()) {
    SetFocusedRow(row);
  } else {
    SelectRow(row);
  }
}

VSAStoragesListRecord* VSAStoragesListCtrl::GetSelectedRecord() const {
  const std::vector<int> selected = GetSelectedRows();
  const ui::ReportRow* row = selected.empty() ? nullptr : GetRow(selected.front());
  return row != nullptr ? dynamic_cast<VSAStoragesListRecord*>(row->record) : nullptr;
}

SharedPtr<VSAStorageDisk> VSAStoragesListCtrl::GetSelectedDisk() const {
  const VSAStoragesListRecord* record = GetSelectedRecord();
  return record != nullptr && record->GetKind() == VSAStoragesListRecord::kDiskRow ? record->GetDisk()
                                                                                   : SharedPtr<VSAStorageDisk>();
}

SharedPtr<VSAStorageDiskVolume> VSAStoragesListCtrl::GetSelectedVolume() const {
  const VSAStoragesListRecord* record = GetSelectedRecord();
  return record != nullptr && record->GetKind() == VSAStoragesListRecord::kVolumeRow
             ? record->GetVolume()
             : SharedPtr<VSAStorageDiskVolume>();
}

int VSAStoragesListCtrl::FindRowByName(const std::string& name) const {
  if (name.empty()) return -1;
  for (int row = 0; row < GetRowCount(); ++row) {
    const auto* record = dynamic_cast<const VSAStoragesListRecord*>(GetRow(row)->record);
    if (record == nullptr) return -1;
    if (EqualsIgnoringCase(record->GetName(), name)) return row;
  }
  return -1;
}

void VSAStoragesListCtrl::Localize() {
  const LocalizationManager& texts = GetLocalizationManager();
  int index = 0;
  for (const StorageColumn& column : kStorageColumns) SetColumnCaption(index++, texts.GetText(column.captionKey));
  if (item_.Get() != nullptr) SetServerItem(item_);
}

intptr_t VSAStoragesListCtrl::OnRightClick(const ui::NotifyReport& notice) {
  const ui::ReportHitInfo hit = HitTest(notice.point);
  if (hit.area != ui::ReportHitArea::kRow) return 0;
  SetFocusedRow(hit.row);
  const VSAStoragesListRecord* record = GetSelectedRecord();
  if (record == nullptr) return 0;
  const bool disk = record->GetKind() == VSAStoragesListRecord::kDiskRow;
  ui::Menu menu;
  if (!LoadItemMenu(disk ? kDiskMenu : kVolumeMenu, menu)) return 0;
  ui::Menu& popup = *menu.GetSubMenu(0);
  if (disk) {
    if (record->GetDisk().Get() != nullptr && !record->GetDisk()->HasNoVolumes()) {
      popup.EnableById(kCreateVolumeCommand, false);
    }
  } else if (const SharedPtr<VSAStorageDiskVolume> volume = record->GetVolume(); volume.Get() != nullptr) {
    if (!volume->HasFileSystem()) {
      popup.EnableById(kMountCommand, false);
      popup.EnableById(kUnmountCommand, false);
    } else {
      popup.EnableById(volume->IsMounted() ? kMountCommand : kUnmountCommand, false);
    }
  }
  const int command = ui::PopupMenu(popup, this).Track(ClientToScreen(notice.point));
  if (command != 0 && controller_ != nullptr) controller_->OnContextMenuCommand(command);
  return 0;
}
