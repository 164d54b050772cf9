// Removal of a server group (with, on request, its servers) or of a target group of a server
// (with, on request, its targets and their devices).
#include <string>

#include "console/controller/console_front_controller.h"
#include "console/controller/operations/removals/removal_support.h"
#include "console/model/connection.h"
#include "console/model/connections_groups_manager.h"
#include "console/model/connections_storage.h"
#include "console/model/group.h"
#include "console/model/target.h"
#include "console/model/update_manager.h"
#include "console/services/localization/localization_manager.h"
#include "console/services/notifications/notification_manager.h"
#include "control_client/facade/facade.h"
#include "control_client/facade/facade_commands.h"
#include "control_client/response.h"
#include "platform/ui/window/messages.h"

using removal_support::Text;

namespace {

// The question's choices: keep the members (moved to the general group), or remove them.
constexpr int kMoveMembers = 30;
constexpr int kRemoveMembers = 31;

// The group question: plain Yes/No for an empty group; otherwise Yes/No with the two member
// choices as radio buttons, starting at keeping them. True for Yes with the removal chosen.
bool AskGroupRemoval(const std::string& question, bool hasMembers, const char* moveKey, const char* removeKey,
                     bool& yes) {
  NotificationManager& notifications = GetNotificationManager();
  if (!hasMembers) {
    yes = notifications.AskYesNo("", question, nullptr) == ui::id::kYes;
    return false;
  }
  int choice = kMoveMembers;
  yes = notifications.AskYesNoWithChoice("", question, nullptr, 0, Text(moveKey), Text(removeKey), choice) == ui::id::kYes;
  return yes && choice == kRemoveMembers;
}

}  // namespace

void ConsoleFrontController::RemoveGroup(SharedPtr<Group> group, const HostID& server) {
  if (group.Get() == nullptr) return;
  const std::string question = GetLocalizationManager().FormatText("IDS_MSG_QUESTION_REMOVE_GROUP", group->GetName());
  ConnectionsGroupsManager& groups = GetConnectionsGroupsManager();
  bool yes = false;
  if (server.IsEmpty()) {
    const bool removeServers =
        AskGroupRemoval(question, !groups.GetGroupConnections(group)->empty(), "IDS_MSG_QUESTION_MOVE_HOSTS_TO_GENERAL_GROUP",
                        "IDS_MSG_QUESTION_REMOVE_HOSTS", yes);
    if (!yes) return;
    if (removeServers) {
      const ConnectionsGroupsManager::Members members = *groups.GetGroupConnections(group);
      for (const SharedPtr<Connection>& connection : members) {
        const HostID member = connection->GetHostID();
        // Its cluster first, while the server can still be told, as when one server goes.
        RemoveHostFromCluster(connection, true);
        if (connection->GetState() == Connection::kConnected) {
          CLVResponse reply;
          LumivaneFacade::Exit(member, &reply);
          LumivaneFacade::Logoff(member, &reply, 0);
        }
        GetConnectionsStorage().RemoveConnection(member);
        GetUpdateManager().RemoveHost(member.GetValueText());
      }
    }
    groups.RemoveServerGroup(group);
    RebuildTree();
    SaveConfiguration();
    return;
  }

  const std::string key = server.GetValueText();
  const bool removeTargets = AskGroupRemoval(question, !groups.GetGroupTargets(key, group).empty(),
                                             "IDS_MSG_QUESTION_MOVE_TARGETS_TO_GENERAL_GROUP",
                                             "IDS_MSG_QUESTION_REMOVE_TARGETS", yes);
  if (!yes) return;
  if (removeTargets) {
    const ConnectionsGroupsManager::TargetList targets = groups.GetGroupTargets(key, group);
    int devices = 0;
    for (const SharedPtr<Target>& target : targets) {
      for (const SharedPtr<Device>& device : *target->GetDevices()) devices += device.Get() != nullptr ? 1 : 0;
    }
    bool withDevices = false;
    if (devices > 0) {
      const int answer = GetNotificationManager().ConfirmDelete(Text("IDS_APP_TITLE"),
                                                                Text("IDS_MSG_DLG_REMOVE_DEVICES_MESSAGE"), "", nullptr);
      if (answer == removal_support::kCancel) return;
      withDevices = answer == removal_support::kRemoveDevices;
    }
    for (const SharedPtr<Target>& target : targets) {
      if (withDevices && target->GetDeviceCount() > 0) RemoveTargetDevices(server, target, true);
      CLVResponse reply;
      if (LumivaneFacade::Remove(server, &reply, target->GetTargetId(), true) != 0) {
        OnHostLoseConnection(server, true, 0);
        return;
      }
    }
  }
  GetUpdateManager().SetUpdateRequired(key);
  RefreshHost(server, true);
  UpdateHostInTree(server);
  groups.RemoveTargetGroup(key, group);
  RebuildTree();
  SaveConfiguration();
}
