/*
 * Shows the servers under the page's item and turns mouse actions on their rows into commands.
 * Page activation, a forced or changed item, an update while visible and a language change all
 * lead to one refill, which asks the item for its servers again. Notifications from the list
 * arrive at the page, which finds the server item behind the row and passes the action to the
 * front controller or to the item itself.
 */
#include "console/pages/server/hosts_list_page.h"

#include <vector>

#include "console/controller/console_front_controller.h"
#include "console/controller/console_views.h"
#include "console/controller/snapin_item.h"
#include "console/model/connection.h"
#include "console/services/localization/localization_manager.h"
#include "platform/ui/menu/menu.h"
#include "platform/ui/menu/popup_menu.h"
#include "platform/ui/report/report_notifications.h"

HostsListPage::HostsListPage() : caption_(GetLocalizationManager().GetText("IDS_CONSOLE_PAGE_HOSTS_LIST_CAPTION")) {}

// The window goes while list_ and item_ still exist, since members are destroyed only after this
// body.
HostsListPage::~HostsListPage() { Destroy(); }

bool HostsListPage::Create(ui::Window* parent) {
  if (!ui::Window::Create(parent, kPageId, "HostsListPageClass", "", ui::Rect{0, 0, 0, 0}, 0)) return false;
  list_.Create(this, kListId, "", ui::Rect{0, 0, 10, 10});
  return true;
}

void HostsListPage::SetItem(const SharedPtr<SnapinItem>& item, const SharedPtr<SnapinItem>&, bool force) {
  // An empty item_ settles the question here, so the comparison below never dereferences it.
  bool rebuild = force || item_.Get() == nullptr;
  if (!rebuild) {
    rebuild = item.Get() == nullptr ||
              (!item->IsEqual(item_) && !item->GetHostID().IsEqual(item_->GetHostID()));
  }
  // The comparison needed the old item and FillList reads the new one, so the assignment stands
  // between them. It happens without a refill too.
  item_ = item;
  if (rebuild) FillList();
}

void HostsListPage::UpdateItem(const SharedPtr<SnapinItem>&) {
  if (IsVisible()) FillList();
}

void HostsListPage::Localize() {
  caption_ = GetLocalizationManager().GetText("IDS_CONSOLE_PAGE_HOSTS_LIST_CAPTION");
  list_.Localize();
  // The rows carry translated texts too (the host of a server known by address only).
  FillList();
}

void HostsListPage::OnSize(int width, int height) {
  // A resize that comes before Create has made the list is ignored.
  if (list_.IsCreated()) list_.Move(ui::Rect{0, 0, width, height});
}

void HostsListPage::FillList() {
  list_.BeginUpdate();
  list_.RemoveAllHosts();
  if (item_.Get() != nullptr) {
    std::vector<SharedPtr<SnapinItem>> servers;
    item_->GetChildren(servers, 2);
    for (const SharedPtr<SnapinItem>& server : servers) list_.AddHost(server);
  }
  // Populate comes after the last record and inside the update bracket; without an item it shows
  // the emptied list.
  list_.Populate();
  list_.EndUpdate();
}

bool HostsListPage::OnNotify(ui::NotifyHeader& header, intptr_t& result) {
  // The cast below holds only for the list's own notifications, so other senders leave first.
  if (header.id_from != kListId) return Window::OnNotify(header, result);
  const auto& report = reinterpret_cast<const ui::NotifyReport&>(header);
  switch (header.code) {
    case ui::rn::kDoubleClick: OnDoubleClick(report.column); return true;
    case ui::rn::kRightClick: OnRightClick(report.row, report.point); return true;
    default: return Window::OnNotify(header, result);
  }
}

void HostsListPage::OnDoubleClick(int column) {
  // A double click off the cells (the header, the empty area) names no column.
  if (column < 0) return;
  // The first selected row decides, not the row in the notification.
  const std::vector<int> selected = list_.GetSelectedRows();
  if (selected.empty()) return;
  const SharedPtr<SnapinItem> server = list_.GetHostOfRow(selected.front());
  if (server.Get() == nullptr || server->GetKind() != SnapinItem::kServer || server->GetConnection().Get() == nullptr) {
    return;
  }
  ConsoleFrontController* controller = GetFrontController();
  if (controller == nullptr) return;
  switch (server->GetConnection()->GetState()) {
    case Connection::kConnected:
      if (IConsoleTreeViewController* tree = controller->GetTreeViewController()) tree->SelectHostItem(server->GetHostID());
      break;
    case Connection::kNotConnected: controller->ConnectToHost(server->GetHostID(), false, 1); break;
    // A connection in any other state is left as it is.
    default: break;
  }
}

void HostsListPage::OnRightClick(int row, ui::Point point) {
  // The row under the pointer becomes the focused one before its menu opens.
  if (row >= 0) list_.SetFocusedRow(row);
  const SharedPtr<SnapinItem> server = row >= 0 ? list_.GetHostOfRow(row) : SharedPtr<SnapinItem>();
  ui::Menu menu;
  if (server.Get() == nullptr || !server->FillContextMenu(menu, 0)) return;
  const ui::Menu* popup = menu.GetItemCount() > 0 ? menu.GetSubMenu(0) : nullptr;
  if (popup == nullptr) return;
  // The popup belongs to the local menu, which must live until Track returns; 0 means nothing was
  // chosen.
  const int command = ui::PopupMenu(*popup, this).Track(list_.ClientToScreen(point));
  if (command == 0) return;
  // A command the server item leaves alone has nobody else on this page to go to.
  server->OnCommand(static_cast<unsigned>(command));
  // The command may have changed the server, so the rows are read again; the local pointer keeps
  // the item while the list drops its own.
  UpdateItem({});
}
