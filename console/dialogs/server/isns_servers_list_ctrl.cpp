/*
 * Shows the iSNS servers of one storage server, sorts them and lets a double click modify one.
 * Fill reads the connection's list into rows and records in rows_ which descriptor stands behind
 * each row index. Selection and editing go through that map, so each change to the rows must
 * rebuild it too. After an edit the new list is sent, read back and shown again through Fill.
 */
#include "console/dialogs/server/isns_servers_list_ctrl.h"

#include <algorithm>
#include <string>
#include <vector>

#include "console/controller/console_front_controller.h"
#include "console/dialogs/server/dialog_text.h"
#include "console/dialogs/server/isns_parameters_dialog.h"
#include "console/model/connection.h"
#include "console/model/connections_storage.h"
#include "platform/ui/controls/notifications.h"
#include "platform/ui/window/messages.h"

bool ISNSServersListCtrl::Create(ui::Window* parent, int id, const ui::Rect& rect) {
  if (!CListViewEx::Create(parent, id, rect)) return false;
  SetHeaderId(kHeaderId);
  // Columns are inserted only while there are none, so they are not doubled. Localize later
  // replaces these texts.
  if (GetColumnCount() == 0) {
    InsertColumn(0, "iSNS server IP Address", 240);
    InsertColumn(1, "iSNS server Port Number", 240);
  }
  GetIconIndexById(kServerIcon);
  return true;
}

void ISNSServersListCtrl::Localize() {
  SetColumnText(0, DialogText("IDS_DLG_EDIT_ISNS_SRV_COLUMN_IP_ADDRESS"));
  SetColumnText(1, DialogText("IDS_DLG_EDIT_ISNS_SRV_COLUMN_PORT_NUMBER"));
}

// Remembers the server for a later double click and empties the rows first, so a server without a
// connection leaves an empty list and not the previous one's rows.
void ISNSServersListCtrl::Fill(const HostID& server) {
  server_ = server;
  DeleteAllItems();
  rows_.clear();
  const SharedPtr<Connection> connection = GetConnectionsStorage().FindConnection(server);
  if (connection.Get() == nullptr) return;
  const int icon = GetIconIndexById(kServerIcon);
  int row = 0;
  for (const SharedPtr<iSNSServerDescriptor>& entry : *connection->GetISNSServers()) {
    // A null entry takes no row number: of A, null, B the rows are 0 and 1, with no gap between
    // list and map.
    if (entry.Get() == nullptr) continue;
    const std::string name = entry->GetName().empty() ? entry->GetAddress().GetValueText() : entry->GetName();
    InsertItem(row, name, icon);
    SetItemText(row, 1, entry->GetPort().GetValueText());
    rows_[row++] = entry;
  }
}

void ISNSServersListCtrl::OnColumnClick(int column) {
  // A second click on the same column reverses the order; another column starts ascending.
  sortAscending_ = column == sortColumn_ ? !sortAscending_ : true;
  sortColumn_ = column;
  SortByColumn(column, sortAscending_);
}

// Takes the rows out, sorts them and inserts them anew, because the index in rows_ must follow
// each row to its new place. The selection is carried along in the same way.
void ISNSServersListCtrl::SortByColumn(int column, bool ascending) {
  if (column < 0 || column >= GetColumnCount()) return;
  struct Row {
    std::string name;
    std::string port;
    SharedPtr<iSNSServerDescriptor> entry;
    bool selected = false;
  };
  std::vector<Row> rows;
  for (int item = 0; item < GetItemCount(); ++item) {
    const auto found = rows_.find(item);
    rows.push_back({GetItemText(item, 0), GetItemText(item, 1),
                    found != rows_.end() ? found->second : SharedPtr<iSNSServerDescriptor>(),
                    GetItemState(item, ui::lvis::kSelected) != 0});
  }
  std::stable_sort(rows.begin(), rows.end(), [column, ascending](const Row& a, const Row& b) {
    const std::string& left = column == 0 ? a.name : a.port;
    const std::string& right = column == 0 ? b.name : b.port;
    // Descending swaps the operands instead of negating the result: equal texts must compare false
    // both ways for the sort to be valid, and they then keep their present order.
    return ascending ? left < right : right < left;
  });
  DeleteAllItems();
  rows_.clear();
  const int icon = GetIconIndexById(kServerIcon);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const int row = static_cast<int>(i);
    InsertItem(row, rows[i].name, icon);
    SetItemText(row, 1, rows[i].port);
    rows_[row] = rows[i].entry;
    if (rows[i].selected) SetItemState(row, ui::lvis::kSelected, ui::lvis::kSelected);
  }
  SetSortArrow(column, ascending);
}

SharedPtr<iSNSServerDescriptor> ISNSServersListCtrl::GetSelectedServer() const {
  // With several rows selected the first one counts; with none the index is not in the map and the
  // result is null.
  const auto found = rows_.find(GetNextSelectedItem(-1));
  return found != rows_.end() ? found->second : SharedPtr<iSNSServerDescriptor>();
}

void ISNSServersListCtrl::OnLButtonDblClk(ConsoleFrontController& controller) {
  // This pointer keeps the descriptor alive while the dialog is open, even if the rows are filled
  // again meanwhile.
  const SharedPtr<iSNSServerDescriptor> selected = GetSelectedServer();
  if (selected.Get() == nullptr) return;
  iSNSParametersDialog dialog(server_, *selected, "IDS_DLG_EDIT_ISNS_SRV_MODIFY_ISNS_TITLE");
  if (dialog.DoModal() != ui::id::kOk) return;
  // Looked up only after the dialog has closed, since the connection may have gone while it was
  // open.
  const SharedPtr<Connection> connection = GetConnectionsStorage().FindConnection(server_);
  if (connection.Get() == nullptr) return;
  // The list is sent whole, as a copy: the connection's list is replaced when it is read back.
  SharedPtr<Connection::ISNSServers> servers(new Connection::ISNSServers(*connection->GetISNSServers()));
  // The old entry is removed by its former identity, as the edited one may differ in both name and
  // port.
  RemoveISNSServer(servers.Get(), selected);
  AddISNSServer(servers.Get(), dialog.GetServer());
  // Send first, then read back, then fill: the rows come from the connection's list, so they show
  // what the refresh brought and not what was typed.
  controller.SetISNSServers(server_, servers);
  controller.RefreshISNSServers(server_);
  Fill(server_);
}
