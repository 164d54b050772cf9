/*
 * Shows an appliance's network interfaces as rows of text copied from the connection's model.
 * Create inserts the columns with English headers, Localize replaces them by key, and Fill
 * rebuilds the rows. The item last filled is kept so that a change of language can write the rows
 * again.
 */
#include "console/pages/controls/appliance_network_interfaces_list_ctrl.h"

#include "console/controller/snapin_item.h"
#include "console/model/appliance_storage.h"
#include "console/model/connection.h"
#include "console/model/vsa_server.h"
#include "console/services/localization/localization_manager.h"

namespace {

struct InterfaceColumn {
  int width;
  const char* createdText;
  const char* key;
};

// The order here is the column index: Create and Localize count through it, and Fill writes to
// fixed indexes 0 to 5, so a column moved here must be moved there too.
constexpr InterfaceColumn kInterfaceColumns[] = {
    {74, "Device Name", "IDS_HOST_CFG_PAGE_VSA_NETWORK_INTERFACES_LIST_COLUMN_DEVICE_NAME"},
    {135, "IP Address", "IDS_HOST_CFG_PAGE_VSA_NETWORK_INTERFACES_LIST_COLUMN_IPADDRESS"},
    {110, "Net Mask", "IDS_HOST_CFG_PAGE_VSA_NETWORK_INTERFACES_LIST_COLUMN_NETMASK"},
    {87, "Network", "IDS_HOST_CFG_PAGE_VSA_NETWORK_INTERFACES_LIST_COLUMN_NETWORK"},
    {70, "Static", "IDS_HOST_CFG_PAGE_VSA_NETWORK_INTERFACES_LIST_COLUMN_ISSTATIC_ADDRESS"},
    {220, "Hardware Address", "IDS_HOST_CFG_PAGE_VSA_NETWORK_INTERFACES_LIST_COLUMN_MAC_ADDRESS"},
};

}  // namespace

bool TESSELetworkInterfacesListCtrl::Create(ui::Window* parent, ui::Point origin) {
  if (!CListViewEx::Create(parent, kControlId, ui::Rect{origin.x, origin.y, origin.x, origin.y})) return false;
  // Keeps columns that already exist from being inserted a second time.
  if (GetColumnCount() == 0) {
    int index = 0;
    for (const InterfaceColumn& column : kInterfaceColumns) InsertColumn(index++, column.createdText, column.width);
  }
  return true;
}

void TESSELetworkInterfacesListCtrl::Localize() {
  const LocalizationManager& texts = GetLocalizationManager();
  int index = 0;
  for (const InterfaceColumn& column : kInterfaceColumns) SetColumnText(index++, texts.GetText(column.key));
  yes_ = texts.GetText("IDS_BOOL_YES");
  no_ = texts.GetText("IDS_BOOL_NO");
  // The yes and no texts are copied into the rows, so rows filled earlier keep the old language
  // until they are rebuilt.
  if (item_.Get() != nullptr) Fill(item_);
}

void TESSELetworkInterfacesListCtrl::Fill(const SharedPtr<SnapinItem>& serverItem) {
  item_ = serverItem;
  // Cleared before the checks, so a null item, a missing connection or a server without an
  // appliance model leaves an empty list, not the previous server's rows.
  DeleteAllItems();
  if (item_.Get() == nullptr || item_->GetConnection().Get() == nullptr) return;
  const SharedPtr<VSAServer> appliance = item_->GetConnection()->GetVSAServer();
  if (appliance.Get() == nullptr) return;
  int row = 0;
  for (const SharedPtr<VSANetworkInterface>& entry : appliance->GetInterfaces()) {
    InsertItem(row, entry->GetDevice());
    SetItemText(row, 1, entry->GetAddress().GetValueText());
    SetItemText(row, 2, entry->GetNetmask().GetValueText());
    SetItemText(row, 3, entry->GetNetwork().GetValueText());
    SetItemText(row, 4, entry->IsDhcp() ? yes_ : no_);
    SetItemText(row, 5, entry->GetHwAddr());
    ++row;
  }
}
