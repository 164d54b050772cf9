/*
 * Builds the report list of servers and keeps the server items beside its rows. Each record
 * carries its item's position in the item vector, so a lookup goes from the shown row through its
 * record to the item, whatever the sort order. Rows and items are added together and cleared
 * together, which keeps those positions valid.
 */
#include "console/pages/server/hosts_list_ctrl.h"

#include <memory>

#include "console/controller/snapin_item.h"
#include "console/model/connection.h"
#include "console/pages/server/hosts_list_record.h"
#include "console/services/localization/localization_manager.h"

namespace {

struct HostsColumn {
  const char* captionKey;
  int width;
};

// The array order is the column index: entry 3, the host caption, is the column kHostColumn names.
constexpr HostsColumn kColumns[HostsListCtrl::kColumnCount] = {
    {"IDS_CONSOLE_PAGE_HOSTS_LIST_COLUMN_NN_CAPTION", 30},
    {"IDS_CONSOLE_PAGE_HOSTS_LIST_COLUMN_IP_CAPTION", 100},
    {"IDS_CONSOLE_PAGE_HOSTS_LIST_COLUMN_PORT_CAPTION", 60},
    {"IDS_CONSOLE_PAGE_HOSTS_LIST_COLUMN_HOST_CAPTION", 150},
    {"IDS_CONSOLE_PAGE_HOSTS_LIST_COLUMN_PLATFORM_CAPTION", 90},
    {"IDS_CONSOLE_PAGE_HOSTS_LIST_COLUMN_PRODUCT_CAPTION", 90},
    {"IDS_CONSOLE_PAGE_HOSTS_LIST_COLUMN_VERSION_CAPTION", 90},
    {"IDS_CONSOLE_PAGE_HOSTS_LIST_COLUMN_PRODUCT_INFO_CAPTION", 90},
};

// What the list shows without servers, as the report lists of the console say it.
constexpr const char* kNoItemsText = "There are no items to show in this view.";

}  // namespace

HostsListCtrl::HostsListCtrl() {
  for (int i = 0; i < kColumnCount; ++i) {
    ui::ReportColumn column;
    column.item_index = i;
    column.caption = GetLocalizationManager().GetText(kColumns[i].captionKey);
    column.width = kColumns[i].width;
    column.align = ui::ReportAlign::kCenter;
    AddColumn(column);
  }
  // The columns share the page's width: no horizontal bar however narrow the page.
  SetAutoColumnSizing(true);
  SetNoItemsText(kNoItemsText);
}

void HostsListCtrl::AddHost(const SharedPtr<SnapinItem>& item) {
  // An item without a connection gets no row and takes no number.
  if (item.Get() == nullptr || item->GetConnection().Get() == nullptr) return;
  items_.push_back(item);
  // The shown number counts from 1 and the stored index from 0: the third server added gets number
  // 3 and index 2. The index is right only because the item was pushed first.
  AddRecord(std::make_unique<HostsListRecord>(*item->GetConnection(), records().GetCount() + 1, items_.size() - 1));
}

SharedPtr<SnapinItem> HostsListCtrl::GetHostAt(std::size_t index) const {
  return index < items_.size() ? items_[index] : SharedPtr<SnapinItem>();
}

SharedPtr<SnapinItem> HostsListCtrl::GetHostOfRow(int row) const {
  const ui::ReportRow* shown = GetRow(row);
  return shown != nullptr && shown->record != nullptr ? GetHostAt(shown->record->data) : SharedPtr<SnapinItem>();
}

void HostsListCtrl::RemoveAllHosts() {
  // Records hold indexes into items_, so neither may be emptied alone.
  records().RemoveAll();
  items_.clear();
}

void HostsListCtrl::Localize() {
  for (int i = 0; i < kColumnCount && i < GetColumnCount(); ++i) {
    SetColumnCaption(i, GetLocalizationManager().GetText(kColumns[i].captionKey));
  }
  SetNoItemsText(kNoItemsText);
  RedrawRows();
}
