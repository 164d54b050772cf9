// Removal of targets: one after its questions (busy, devices) behind the wait dialog, several of
// one server after one question, and the pick between them for the tree's selection.
#include <string>
#include <vector>

#include "console/controller/console_front_controller.h"
#include "console/controller/console_views.h"
#include "console/controller/operations/removals/removal_support.h"
#include "console/controller/snapin_item.h"
#include "console/model/connection.h"
#include "console/model/connections_groups_manager.h"
#include "console/model/connections_storage.h"
#include "console/model/device.h"
#include "console/model/target.h"
#include "console/model/update_manager.h"
#include "console/services/localization/localization_manager.h"
#include "console/services/notifications/notification_manager.h"
#include "control_client/facade/facade_commands.h"
#include "control_client/response.h"
#include "platform/ui/window/messages.h"
#include "foundation/values/text_compare.h"
#include "foundation/xml/document.h"

using removal_support::IsMirrored;
using removal_support::Text;

namespace {


// Whether a target statistic reply lists initiators that use the target.
bool ListsInitiators(const CLVResponse& reply) {
  if (!reply.IsOK()) return false;
  xml::XmlDocument document;
  document.Create();
  if (!document.LoadXml(reply.GetXmlText())) return false;
  const xml::XmlElement response = document.GetChild("response");
  return response.IsValid() && response.GetChild("InitiatorName").IsValid();
}

}  // namespace

ConsoleFrontController::BusyAnswer ConsoleFrontController::AskForceIfBusy(const HostID& server, const Target& target,
                                                                           bool& force) {
  if (force) return kBusyGoOn;
  CLVResponse statistic;
  if (LumivaneFacade::GetTargetStatistic(server, &statistic, target.GetTargetId()) != 0) {
    OnHostLoseConnection(server, true, 0);
    return kBusyLost;
  }
  if (!ListsInitiators(statistic)) return kBusyGoOn;
  if (GetNotificationManager().AskYesNoError(Text("IDS_APP_TITLE"), Text("IDS_MSG_QUESTION_FORCE_REMOVE_TARGET"),
                                             removal_support::MainWindow(*this)) != ui::id::kYes) {
    return kBusyDeclined;
  }
  force = true;
  return kBusyGoOn;
}

void ConsoleFrontController::ForgetRemovedTarget(const SharedPtr<Connection>& connection,
                                                 const SharedPtr<Target>& target, bool refreshHost) {
  const HostID server = connection->GetHostID();
  RemovePartnerConnectionRule(connection, target);
  if (refreshHost) {
    RemoveTargetPermissions(&server, target);
  } else {
    RemoveEachPermission(server, target);
  }
}

bool ConsoleFrontController::RemoveTarget(const HostID& server, const SharedPtr<Target>& target, bool force) {
  const ConsoleAutoExclusiveAccessLock access(this);
  const SharedPtr<Connection> connection = GetConnectionsStorage().FindConnection(server);
  if (target.Get() == nullptr || connection.Get() == nullptr) return false;
  NotificationManager& notifications = GetNotificationManager();
  if (notifications.AskYesNo(Text("IDS_APP_TITLE"),
                             GetLocalizationManager().FormatText("IDS_MSG_QUESTION_REMOVE_TARGET", target->GetName(),
                                                                 server.GetValueText()),
                             removal_support::MainWindow(*this)) != ui::id::kYes) {
    return false;
  }
  if (AskForceIfBusy(server, *target, force) != kBusyGoOn) return false;
  if (target->GetDeviceCount() > 0) {
    const int answer = notifications.ConfirmDelete(Text("IDS_APP_TITLE"), Text("IDS_MSG_DLG_REMOVE_DEVICES_MESSAGE"), "",
                                                   nullptr);
    if (answer == removal_support::kCancel) return false;
    if (answer == removal_support::kRemoveDevices) RemoveTargetDevices(server, target, force);
  }
  CLVResponse reply;
  if (!removal_support::RunBehindWait(*this, server, reply, removal_support::RemoveCommand(target->GetTargetId(), force),
                                      "IDS_DLG_DESC_REMOVING_TARGET_PLEASE_WAIT")) {
    OnHostLoseConnection(server, true, 0);
    return false;
  }
  if (!reply.IsOK()) {
    removal_support::ShowRefusal(
        GetLocalizationManager().FormatText("IDS_ERR_MSG_REMOVE_TARGET_FAILED", target->GetName()), reply);
    return false;
  }
  ForgetRemovedTarget(connection, target, true);
  GetConnectionsGroupsManager().RemoveTargetFromGroups(server.GetValueText(), target->GetName());
  GetUpdateManager().SetUpdateRequired(server.GetValueText());
  RefreshTargetsAndDevices(server);
  UpdateHostInTree(server);
  return true;
}

bool ConsoleFrontController::RemoveTargets(const HostID& server, const std::vector<SharedPtr<Target>>* targets,
                                           bool force) {
  ConsoleAutoExclusiveAccessLock access(this);
  const SharedPtr<Connection> connection = GetConnectionsStorage().FindConnection(server);
  if (targets == nullptr || connection.Get() == nullptr) return true;
  NotificationManager& notifications = GetNotificationManager();
  if (notifications.AskYesNo(Text("IDS_APP_TITLE"),
                             GetLocalizationManager().FormatText("IDS_MSG_QUESTION_REMOVE_SELECTED_ITEMS",
                                                                 std::to_string(targets->size()),
                                                                 server.GetValueText()),
                             removal_support::MainWindow(*this)) != ui::id::kYes) {
    return true;
  }
  std::vector<SharedPtr<Target>> listed;
  for (const SharedPtr<Target>& target : *targets) {
    if (target.Get() != nullptr) listed.push_back(target);
  }
  // Each target's own force: a busy one is removed only when the user agrees to force it.
  std::vector<SharedPtr<Target>> chosen;
  std::vector<bool> forced;
  for (const SharedPtr<Target>& target : listed) {
    bool targetForce = force;
    const BusyAnswer busy = AskForceIfBusy(server, *target, targetForce);
    if (busy == kBusyLost) return false;
    if (busy == kBusyDeclined) continue;
    chosen.push_back(target);
    forced.push_back(targetForce);
  }

  int mirrored = 0, plain = 0;
  for (const SharedPtr<Target>& target : chosen) {
    for (const SharedPtr<Device>& device : *target->GetDevices()) {
      if (device.Get() == nullptr) continue;
      ++(IsMirrored(*device) ? mirrored : plain);
    }
  }
  if (mirrored > 0) {
    const int answer = notifications.ConfirmDelete(Text("IDS_APP_TITLE"), Text("IDS_MSG_DLG_REMOVE_DEVICES_MESSAGE"), "",
                                                   nullptr);
    if (answer == removal_support::kCancel) return false;
    if (answer == removal_support::kRemoveDevices) {
      for (std::size_t i = 0; i < chosen.size(); ++i) RemoveTargetDevices(server, chosen[i], forced[i]);
    }
  } else if (plain > 0 && notifications.AskYesNo(Text("IDS_APP_TITLE"), Text("IDS_MSG_QUESTION_REMOVE_CHILD_DEVICES"),
                                                  removal_support::MainWindow(*this)) == ui::id::kYes) {
    for (std::size_t i = 0; i < chosen.size(); ++i) {
      RemoveTargetDevices(server, chosen[i], forced[i]);
      const Target::Devices& devices = *chosen[i]->GetDevices();
      if (devices.empty() || devices.front().Get() == nullptr || devices.front()->GetStorage().empty()) continue;
      access.Release();
      const SharedPtr<Device> storage = connection->FindDevice(devices.front()->GetStorage());
      if (storage.Get() != nullptr) RemoveDevice(server, storage, true, false, false, nullptr);
    }
  }

  for (std::size_t i = 0; i < chosen.size(); ++i) {
    const SharedPtr<Target>& target = chosen[i];
    CLVResponse reply;
    if (LumivaneFacade::Remove(server, &reply, target->GetTargetId(), forced[i]) != 0) {
      OnHostLoseConnection(server, true, 0);
      return false;
    }
    if (reply.IsOK()) {
      ForgetRemovedTarget(connection, target, false);
    } else {
      removal_support::ShowRefusal(
          GetLocalizationManager().FormatText("IDS_ERR_MSG_REMOVE_TARGET_FAILED", target->GetName()), reply);
    }
    GetConnectionsGroupsManager().RemoveTargetFromGroups(server.GetValueText(), target->GetName());
  }
  GetUpdateManager().SetUpdateRequired(server.GetValueText());
  RefreshTargetsAndDevices(server);
  UpdateHostInTree(server);
  return true;
}

void ConsoleFrontController::RemoveSelectedTargets(bool force) {
  IConsoleTreeViewController* tree = GetTreeViewController();
  IConsoleSnapInsViewController* details = GetSnapInsViewController();
  const SharedPtr<SnapinItem> item = tree != nullptr ? tree->GetSelectedItem() : SharedPtr<SnapinItem>();
  const int kind = item.Get() != nullptr ? item->GetKind() : 0;
  // The tree selects one item: a target, targets-group or device item is the list's one entry.
  if (kind == SnapinItem::kTarget || kind == SnapinItem::kTargetGroup || kind == SnapinItem::kDevice) {
    if (item->GetTarget().Get() != nullptr) RemoveTarget(item->GetHostID(), item->GetTarget(), force);
    return;
  }
  const SharedPtr<Connection> connection = details != nullptr ? details->GetCurrentConnection() : SharedPtr<Connection>();
  if (connection.Get() == nullptr) return;
  // The targets selected in the details view's list of the server's targets.
  std::vector<SharedPtr<Target>> targets;
  if (const SharedPtr<IConsoleSnapInsViewController::ItemList> selected = details->GetSelectedItems(false);
      selected.Get() != nullptr) {
    for (const SharedPtr<SnapinItem>& target : *selected) {
      if (target.Get() != nullptr && target->GetTarget().Get() != nullptr) targets.push_back(target->GetTarget());
    }
  }
  if (!targets.empty()) RemoveTargets(connection->GetHostID(), &targets, true);
}
