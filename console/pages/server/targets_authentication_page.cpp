#include "console/pages/server/targets_authentication_page.h"

#include "console/controller/snapin_item.h"
#include "console/model/connection.h"
#include "console/model/permission.h"
#include "console/pages/permissions/permission_commands.h"
#include "console/pages/server/server_tab_rule.h"
#include "console/services/localization/localization_manager.h"

TargetsAuthenticationPage::TargetsAuthenticationPage() { Localize(); }

TargetsAuthenticationPage::~TargetsAuthenticationPage() { Destroy(); }

bool TargetsAuthenticationPage::Create(ui::Window* parent) {
  if (!ui::Window::Create(parent, kPageId, "TargetsAuthenticationPage", "", ui::Rect{}, 0)) return false;
  if (!list_.Create(this, kListId, ui::Rect::FromSize(0, 0, 10, 10))) return false;
  list_.SetCommandTarget(this);
  return true;
}

void TargetsAuthenticationPage::SetItem(const SharedPtr<SnapinItem>& item, const SharedPtr<SnapinItem>&, bool) {
  item_ = item;
  Refresh();
}

void TargetsAuthenticationPage::UpdateItem(const SharedPtr<SnapinItem>& item) {
  if (item.Get() != nullptr) item_ = item;
  // A hidden tab's list waits for its activation.
  if (IsVisible()) Refresh();
}

bool TargetsAuthenticationPage::IsPageHidden() const { return IsServerTabHidden(item_.Get()); }

void TargetsAuthenticationPage::Localize() {
  caption_ = GetLocalizationManager().GetText("IDS_CONSOLE_PAGE_TARGETS_AUTH_CAPTION");
  list_.LocalizeColumns();
}

void TargetsAuthenticationPage::OnContextMenuCommand(int command) {
  switch (command) {
    case PermissionsListCtrl::kAddPermissionCommand: AddPermission(); break;
    case PermissionsListCtrl::kEditPermissionCommand: EditPermission(); break;
    case PermissionsListCtrl::kDeletePermissionCommand: DeletePermission(); break;
    default: break;
  }
}

void TargetsAuthenticationPage::Refresh() {
  list_.BeginUpdate();
  list_.Clear();
  if (item_.Get() != nullptr) {
    list_.SetOwnerItem(item_);
    if (const SharedPtr<Connection>& connection = item_->GetConnection(); connection.Get() != nullptr) {
      const SharedPtr<Connection::Permissions> permissions = connection->GetPermissions();
      if (permissions.Get() != nullptr) {
        for (const SharedPtr<Permission>& permission : *permissions) list_.AddPermission(permission);
      }
    }
  }
  list_.Populate();
  list_.EndUpdate();
}

void TargetsAuthenticationPage::AddPermission() {
  if (item_.Get() != nullptr && AddPermissionThroughDialog(*item_, {})) Refresh();
}

void TargetsAuthenticationPage::EditPermission() {
  const SharedPtr<Permission> selected = list_.GetSelectedPermission();
  if (item_.Get() != nullptr && selected.Get() != nullptr && EditPermissionThroughDialog(*item_, {}, *selected)) Refresh();
}

void TargetsAuthenticationPage::DeletePermission() {
  const SharedPtr<Permission> selected = list_.GetSelectedPermission();
  if (item_.Get() != nullptr && RemovePermissionAfterAsking(*item_, {}, selected, false)) Refresh();
}

void TargetsAuthenticationPage::OnSize(int width, int height) {
  if (width > 0 && height > 0) list_.Move(ui::Rect::FromSize(0, 0, width, height));
}
