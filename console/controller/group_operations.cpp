// The group commands: the groups manager, and the group dialog that creates or renames a server
// group or a target group of one server.
#include <string>

#include "console/controller/console_front_controller.h"
#include "console/controller/group_dialogs.h"
#include "console/model/connection.h"
#include "console/model/connections_storage.h"
#include "console/model/group.h"

namespace {

// A group row is no child of the selected row the way a server's rows are: every row is rebuilt
// from the root, so that a new, renamed or removed group shows wherever the selection stands.
void RefreshGroupRows(ConsoleFrontController& controller) {
  if (IConsoleTreeViewController* tree = controller.GetTreeViewController()) tree->RefreshTree();
  controller.SaveConfiguration();
}

}  // namespace

void ConsoleFrontController::ManageGroups(int mode, const HostID& server) {
  if (groupDialogs_ != nullptr && mode == 0) {
    groupDialogs_->RunGroupsManager(HostID());
  } else if (groupDialogs_ != nullptr && mode == 1) {
    SharedPtr<Connection> connection = GetConnectionsStorage().FindConnection(server);
    if (connection.Get() == nullptr) {
      if (IConsoleTreeViewController* tree = GetTreeViewController()) connection = tree->GetSelectedConnection();
    }
    if (connection.Get() != nullptr) groupDialogs_->RunGroupsManager(connection->GetHostID());
  }
  RefreshGroupRows(*this);
}

void ConsoleFrontController::CreateHostGroup() {
  if (groupDialogs_ != nullptr && groupDialogs_->CreateGroup(HostID())) RefreshGroupRows(*this);
}

void ConsoleFrontController::AddTargetGroup(const HostID& server) {
  if (groupDialogs_ != nullptr && !server.IsEmpty() && groupDialogs_->CreateGroup(server)) RefreshTargetGroups(server);
}

void ConsoleFrontController::RenameHostGroup(const SharedPtr<Group>& group) { RenameTargetGroup(group, HostID()); }

void ConsoleFrontController::RenameTargetGroup(const SharedPtr<Group>& group, const HostID& server) {
  if (groupDialogs_ == nullptr || group.Get() == nullptr || group->IsGeneral()) return;
  std::string name = group->GetName();
  std::string description = group->GetDescription();
  if (!groupDialogs_->RenameGroup(server, name, description)) return;
  group->SetNameAndDescription(name, description);
  RefreshGroupRows(*this);
}
