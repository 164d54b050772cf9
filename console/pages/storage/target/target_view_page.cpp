/*
 * Shows one target as a header over three tabs: its devices with their properties, its initiators
 * and its permissions. The current item is the shared state: SetItem and UpdateItem both go
 * through ShowItem, which stores it and then refills the header and each tab from it. Create has
 * to run first, since it builds the controls and inserts the tabs. Commands from the lists' menus
 * arrive in OnContextMenuCommand, act on the current item and refresh the page or the permissions
 * tab when they succeed.
 */
#include "console/pages/storage/target/target_view_page.h"

#include "console/controller/console_front_controller.h"
#include "console/controller/snapin_item.h"
#include "console/model/connection.h"
#include "console/model/initiator.h"
#include "console/model/permission.h"
#include "console/model/target.h"
#include "console/pages/permissions/permission_commands.h"
#include "console/pages/storage/target/initiator_ban.h"
#include "console/services/localization/localization_manager.h"
#include "foundation/text/format_text.h"
#include "platform/ui/markup/escape.h"

namespace {

// The server's own permissions stand greyed above the target's.
constexpr ui::Color kServerWideText{128, 128, 128};
constexpr ui::Color kServerWideBackground{255, 255, 255};
// A placeholder size for creation; OnSize later gives the header and the tabs their real places.
const ui::Rect kInitialRect = ui::Rect::FromSize(0, 0, 10, 10);

}  // namespace

TargetViewPage::TargetViewPage() = default;

// Destroys the window here because the member controls are still alive in the destructor's body;
// they are destroyed only after it ends.
TargetViewPage::~TargetViewPage() { Destroy(); }

// Stops at the first control that cannot be created and returns false. The tab control comes
// before the three pages because it is their parent.
bool TargetViewPage::Create(ui::Window* parent) {
  if (!ui::Window::Create(parent, kPageId, "TargetViewPage", "", kInitialRect, ui::style::kVisible)) return false;
  if (!header_.Create(this, kHeaderId, ui::Rect::FromSize(0, 0, 10, kHeaderHeight))) return false;
  if (!tabs_.Create(this, kTabsId, "", ui::Rect::FromSize(-1, kHeaderHeight, 10, 10))) return false;
  if (!devicesPage_.Create(&tabs_)) return false;
  devicesPage_.GetDevicesList().SetContextMenuController(this);
  devicesPage_.GetDevicesList().SetControlsViewController(this);
  // The English captions given here stand until Localize replaces them.
  tabs_.InsertItem(kDevicesTab, "Devices", &devicesPage_);
  if (!initiators_.Create(&tabs_, kInitiatorsListId, kInitialRect)) return false;
  initiators_.SetContextMenuController(this);
  tabs_.InsertItem(kInitiatorsTab, initiatorsCaption_, &initiators_);
  if (!permissions_.Create(&tabs_, kPermissionsListId, kInitialRect)) return false;
  permissions_.SetServerWideRowColors(kServerWideText, kServerWideBackground);
  // Server-wide rows are shown for information only on this page. SelectedTargetPermission turns
  // them down as well, for the commands that arrive by another way.
  permissions_.SetServerWideRowsLocked(true);
  permissions_.SetCommandTarget(this);
  tabs_.InsertItem(kPermissionsTab, "Authentication", &permissions_);
  tabs_.SetCurSel(kDevicesTab);
  return true;
}

void TargetViewPage::OnSize(int width, int height) {
  ui::Window::OnSize(width, height);
  // Skips the layout for an empty size and while the tab control does not exist yet, as when a
  // size arrives during Create.
  if (width <= 0 || height <= 0 || !tabs_.IsCreated()) return;
  header_.Move(ui::Rect::FromSize(0, 0, width, kHeaderHeight));
  // The tabs overhang the page by a pixel on each side: their frame meets the page's.
  tabs_.Move(ui::Rect::FromSize(-1, kHeaderHeight, width + 2, height - kHeaderHeight + 1));
}

void TargetViewPage::SetItem(const SharedPtr<SnapinItem>& item, const SharedPtr<SnapinItem>&, bool) { ShowItem(item); }

// A null item means "the same item again": the page is refilled from the one it already shows.
void TargetViewPage::UpdateItem(const SharedPtr<SnapinItem>& item) { ShowItem(item.Get() != nullptr ? item : item_); }

void TargetViewPage::ShowItem(const SharedPtr<SnapinItem>& item) {
  // Stored first, because the three refresh methods read item_ and not the parameter. With a null
  // item the header shows an empty name.
  item_ = item;
  header_.SetMarkupText(HeaderMarkup(item_.Get() != nullptr ? item_->GetDisplayName() : std::string()));
  RefreshDevices();
  RefreshInitiators();
  RefreshPermissions();
}

std::string TargetViewPage::HeaderMarkup(const std::string& name) {
  return FormatText("<StackPanel Orientation='Horizontal' Height ='%u' >  <Image Source='res://#%u' Margin='10, 0, 10, 0' "
                    "VerticalAlignment='Center'/>  <TextBlock VerticalAlignment='Center' FontWeight='Bold'> [ %s "
                    "]</TextBlock></StackPanel>",
                    static_cast<unsigned>(kHeaderHeight), static_cast<unsigned>(kHeaderIcon),
                    ui::markup::EscapeText(name).c_str());
}

// A zero count leaves the caption bare; a count of 3 adds " (3)" to it.
std::string TargetViewPage::InitiatorsCaption(const std::string& caption, int count) {
  return count == 0 ? caption : caption + FormatText(" (%u)", static_cast<unsigned>(count));
}

// The page's selection is that of the devices list; rows selected on the other two tabs do not
// count.
SharedPtr<SnapinItem> TargetViewPage::GetSelectedItem() const {
  return const_cast<DevicesViewPage&>(devicesPage_).GetDevicesList().GetSelectedDevice();
}

SharedPtr<IConsoleSnapInView::ItemList> TargetViewPage::GetSelectedItems() const {
  // Each call builds a new list owned by the returned pointer, so a caller may change it without
  // touching the selection.
  return SharedPtr<ItemList>(new ItemList(const_cast<DevicesViewPage&>(devicesPage_).GetDevicesList().GetSelectedDevices()));
}

void TargetViewPage::RefreshDevices() {
  devicesPage_.GetDevicesList().SetItem(item_);
  // Read after SetItem, so the properties follow the selection of the refilled list, even if that
  // is empty.
  devicesPage_.GetPropertiesView().ShowDevice(devicesPage_.GetDevicesList().GetSelectedDevice());
}

void TargetViewPage::OnControlEvent(int code, const SharedPtr<SnapinItem>&) {
  if (code != kSelectionChanged) return;
  const SharedPtr<SnapinItem> device = devicesPage_.GetDevicesList().GetSelectedDevice();
  // Losing the selection keeps the last device's properties in view, unlike RefreshDevices, which
  // passes the empty selection on.
  if (device.Get() != nullptr) devicesPage_.GetPropertiesView().ShowDevice(device);
}

void TargetViewPage::RefreshInitiators() {
  initiators_.LoadInitiators(item_);
  UpdateInitiatorsCaption(initiators_.GetInitiatorCount());
}

void TargetViewPage::UpdateInitiatorsCaption(int count) {
  // Does nothing until the tab has been inserted, so a call before Create has got that far is
  // harmless.
  if (tabs_.GetItemCount() > kInitiatorsTab) tabs_.SetItemText(kInitiatorsTab, InitiatorsCaption(initiatorsCaption_, count));
}

void TargetViewPage::RefreshPermissions() {
  // The list is emptied and refilled between BeginUpdate and EndUpdate, and Populate comes after
  // the last permission is added. Without an item or a connection it ends up empty.
  permissions_.BeginUpdate();
  permissions_.Clear();
  permissions_.SetOwnerItem(item_);
  const SharedPtr<Connection> connection = item_.Get() != nullptr ? item_->GetConnection() : SharedPtr<Connection>();
  if (connection.Get() != nullptr) {
    // The server's list holds the target's permissions too: those show as the target's own.
    if (const SharedPtr<Connection::Permissions> server = connection->GetPermissions(); server.Get() != nullptr) {
      for (const SharedPtr<Permission>& permission : *server) {
        if (permission.Get() != nullptr && permission->IsServerWide()) permissions_.AddPermission(permission);
      }
    }
    // item_ needs no test here: a connection was found, and it can only have come from the item.
    if (const SharedPtr<Target>& target = item_->GetTarget(); target.Get() != nullptr) {
      for (const SharedPtr<Permission>& permission : *target->GetPermissions()) permissions_.AddTargetPermission(permission);
    }
  }
  permissions_.Populate();
  permissions_.EndUpdate();
}

void TargetViewPage::Localize() {
  LocalizationManager& texts = GetLocalizationManager();
  if (tabs_.GetItemCount() > kDevicesTab) tabs_.SetItemText(kDevicesTab, texts.GetText("IDS_CONSOLE_PAGE_DEVICES_LIST_CAPTION"));
  // Kept without the count, so that each update appends the number to the plain caption and not to
  // an earlier "(3)".
  initiatorsCaption_ = texts.GetText("IDS_CONSOLE_PAGE_TARGET_INITIATORS_LIST");
  UpdateInitiatorsCaption(initiators_.GetInitiatorCount());
  if (tabs_.GetItemCount() > kPermissionsTab) {
    tabs_.SetItemText(kPermissionsTab, texts.GetText("IDS_CONSOLE_PAGE_TARGET_AUTHENTICATION_CAPTION"));
  }
  devicesPage_.GetDevicesList().Localize();
  permissions_.LocalizeColumns();
  initiators_.Localize();
  devicesPage_.GetPropertiesView().Localize();
}

void TargetViewPage::OnContextMenuCommand(int command) {
  // Commands of the permissions and the initiators lists share this switch, so their numbers have
  // to differ; equal ones would not compile.
  switch (command) {
    case PermissionsListCtrl::kAddPermissionCommand: AddPermission(); break;
    case PermissionsListCtrl::kEditPermissionCommand: EditPermission(); break;
    case PermissionsListCtrl::kDeletePermissionCommand: RemovePermission(); break;
    case InitiatorsListCtrl::kBanCommand: BanInitiator(); break;
    default: break;
  }
}

void TargetViewPage::BanInitiator() {
  ConsoleFrontController* controller = GetFrontController();
  const SharedPtr<Initiator> initiator = initiators_.GetSelectedInitiator();
  if (controller == nullptr || item_.Get() == nullptr || item_->GetTarget().Get() == nullptr || initiator.Get() == nullptr) {
    return;
  }
  // Held because the ban makes the controller read the server again, during which item_ may
  // change.
  const SharedPtr<SnapinItem> shown = item_;
  // Refilled only when the ban reports success. For a mirror partner or a lost connection the page
  // stays as it is.
  if (BanInitiatorOnTarget(*controller, shown->GetHostID(), *shown->GetTarget(), initiator->GetName())) UpdateItem(shown);
}

void TargetViewPage::AddPermission() {
  // Only a dialog that reports a change refills the tab; the devices and initiators are left
  // alone.
  if (item_.Get() != nullptr && AddPermissionThroughDialog(*item_, item_->GetTarget())) RefreshPermissions();
}

SharedPtr<Permission> TargetViewPage::SelectedTargetPermission() const {
  // A double click, Enter or Delete on a locked row would change the server's own permission
  // from a target's page: an edit would even tie it to this target. It is changed on the
  // server's CHAP tab.
  const SharedPtr<Permission> selected = permissions_.GetSelectedPermission();
  return selected.Get() != nullptr && !selected->IsServerWide() ? selected : SharedPtr<Permission>();
}

void TargetViewPage::EditPermission() {
  const SharedPtr<Permission> selected = SelectedTargetPermission();
  // Tested before the call because the permission is dereferenced for the dialog. It is null with
  // no selection and on a server-wide row.
  if (item_.Get() != nullptr && selected.Get() != nullptr &&
      EditPermissionThroughDialog(*item_, item_->GetTarget(), *selected)) {
    RefreshPermissions();
  }
}

void TargetViewPage::RemovePermission() {
  const SharedPtr<Permission> selected = SelectedTargetPermission();
  // The selection is handed on as a pointer, null included, and the tab is refilled only when a
  // removal is reported.
  if (item_.Get() != nullptr && RemovePermissionAfterAsking(*item_, item_->GetTarget(), selected, false)) {
    RefreshPermissions();
  }
}
