#include "console/pages/server/targets_authentication_page.h"

#include "console/controller/console_front_controller.h"
#include "console/model/connection.h"
#include "console/model/permission.h"
#include "console/pages/permissions/permission_dialog.h"
#include "console/pages/server/server_tab_rule.h"
#include "console/services/localization/localization_manager.h"
#include "console/services/notifications/notification_manager.h"
#include "console/tree/snapin_item.h"
#include "platform/ui/window/messages.h"

namespace {


// The list's columns in their order.
constexpr const char* kColumnKeys[] = {
    "IDS_CONSOLE_PAGE_AUTH_COLUMN_TRG_CHAP_NAME", "IDS_CONSOLE_PAGE_AUTH_COLUMN_TRG_SECRET",
    "IDS_CONSOLE_PAGE_AUTH_COLUMN_INIT_CHAP_NAME", "IDS_CONSOLE_PAGE_AUTH_COLUMN_INIT_SECRET"};

}  // namespace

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
  LocalizationManager& texts = GetLocalizationManager();
  caption_ = texts.GetText("IDS_CONSOLE_PAGE_TARGETS_AUTH_CAPTION");
  int column = 0;
  for (const char* key : kColumnKeys) list_.SetColumnCaption(column++, texts.GetText(key));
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

void TargetsAuthenticationPage::Reload() {
  if (ConsoleFrontController* controller = GetFrontController()) controller->RefreshPermissions(item_->GetHostID());
  Refresh();
}

void TargetsAuthenticationPage::AddPermission() {
  ConsoleFrontController* controller = GetFrontController();
  if (item_.Get() == nullptr || controller == nullptr) return;
  const SharedPtr<Permission> permission(new Permission());
  PermissionDialog dialog(permission, item_->GetConnection(), {});
  if (dialog.DoModal() != ui::id::kOk) return;
  if (controller->AddPermission(item_->GetHostID(), {}, permission)) Reload();
}

void TargetsAuthenticationPage::EditPermission() {
  ConsoleFrontController* controller = GetFrontController();
  const SharedPtr<Permission> selected = list_.GetSelectedPermission();
  if (item_.Get() == nullptr || controller == nullptr || selected.Get() == nullptr) return;
  // The dialog changes a copy: the list keeps what the server sent until it is read again.
  const SharedPtr<Permission> edited(new Permission());
  edited->Assign(*selected);
  PermissionDialog dialog(edited, item_->GetConnection(), {});
  if (dialog.DoModal() != ui::id::kOk) return;
  if (controller->EditPermission(item_->GetHostID(), {}, edited)) Reload();
}

void TargetsAuthenticationPage::DeletePermission() {
  ConsoleFrontController* controller = GetFrontController();
  const SharedPtr<Permission> selected = list_.GetSelectedPermission();
  if (item_.Get() == nullptr || controller == nullptr || selected.Get() == nullptr) return;
  LocalizationManager& texts = GetLocalizationManager();
  const std::string question =
      texts.FormatText("IDS_CONSOLE_PAGE_TARGETS_MSG_QUESTION_REMOVE_PERMISSION", selected->GetData().GetLocalName());
  if (GetNotificationManager().AskYesNo(texts.GetText("IDS_CONSOLE_PAGE_TARGETS_MSG_HEADER_REMOVE_PERMISSION"),
                                        question, nullptr) != ui::id::kYes) {
    return;
  }
  if (controller->RemovePermission(item_->GetHostID(), {}, selected, false, true, false)) Reload();
}

void TargetsAuthenticationPage::OnSize(int width, int height) {
  if (width > 0 && height > 0) list_.Move(ui::Rect::FromSize(0, 0, width, height));
}
