/*
 * Runs the add, edit and delete of a CHAP permission from the user's input to the refreshed list.
 * Each function first needs the front controller, then the user's consent, and only then calls the
 * controller's operation. The result goes through ReadAgainAfter, which reads the permissions
 * again only after a success, so a cancelled or failed command leaves the console's data as it
 * was.
 */
#include "console/pages/permissions/permission_commands.h"

#include <string>

#include "console/controller/console_front_controller.h"
#include "console/controller/snapin_item.h"
#include "console/model/permission.h"
#include "console/pages/permissions/permission_dialog.h"
#include "console/services/localization/localization_manager.h"
#include "console/services/notifications/notification_manager.h"
#include "platform/ui/window/messages.h"

namespace {

// The controller's operation's success, followed by the server's permissions read again.
bool ReadAgainAfter(ConsoleFrontController& controller, const SnapinItem& item, bool changed) {
  if (changed) controller.RefreshPermissions(item.GetHostID());
  return changed;
}

}  // namespace

bool AddPermissionThroughDialog(const SnapinItem& item, const SharedPtr<Target>& target) {
  ConsoleFrontController* controller = GetFrontController();
  if (controller == nullptr) return false;
  const SharedPtr<Permission> permission(new Permission());
  PermissionDialog dialog(permission, item.GetConnection(), target);
  // The dialog also ends with Cancel when OK is pressed on unchanged entries, so nothing is sent
  // then.
  if (dialog.DoModal() != ui::id::kOk) return false;
  // The operation is an argument, so it has finished before ReadAgainAfter starts the refresh.
  return ReadAgainAfter(*controller, item, controller->AddPermission(item.GetHostID(), target, permission));
}

bool EditPermissionThroughDialog(const SnapinItem& item, const SharedPtr<Target>& target, const Permission& permission) {
  ConsoleFrontController* controller = GetFrontController();
  if (controller == nullptr) return false;
  const SharedPtr<Permission> edited(new Permission());
  edited->Assign(permission);
  PermissionDialog dialog(edited, item.GetConnection(), target);
  if (dialog.DoModal() != ui::id::kOk) return false;
  return ReadAgainAfter(*controller, item, controller->EditPermission(item.GetHostID(), target, edited));
}

bool RemovePermissionAfterAsking(const SnapinItem& item, const SharedPtr<Target>& target,
                                 const SharedPtr<Permission>& permission, bool force) {
  ConsoleFrontController* controller = GetFrontController();
  // The permission is checked here because the question below reads its name.
  if (controller == nullptr || permission.Get() == nullptr) return false;
  LocalizationManager& texts = GetLocalizationManager();
  const std::string question =
      texts.FormatText("IDS_CONSOLE_PAGE_TARGETS_MSG_QUESTION_REMOVE_PERMISSION", permission->GetData().GetLocalName());
  // Only an explicit Yes goes on; any other answer counts as a refusal.
  if (GetNotificationManager().AskYesNo(texts.GetText("IDS_CONSOLE_PAGE_TARGETS_MSG_HEADER_REMOVE_PERMISSION"), question,
                                        nullptr) != ui::id::kYes) {
    return false;
  }
  return ReadAgainAfter(*controller, item,
                        controller->RemovePermission(item.GetHostID(), target, permission, force, true, false));
}
