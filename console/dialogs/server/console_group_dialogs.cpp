#include "console/dialogs/server/console_group_dialogs.h"

#include "console/dialogs/server/create_group_dialog.h"
#include "console/dialogs/server/managing_groups_dialog.h"
#include "platform/ui/dialog/dialog.h"

void ConsoleGroupDialogs::RunGroupsManager(const HostID& server) {
  if (server.IsEmpty()) {
    ManagingGroupsDialog().DoModal();
  } else {
    ManagingGroupsDialog(server).DoModal();
  }
}

bool ConsoleGroupDialogs::CreateGroup(const HostID& server) {
  CreateGroupDialog dialog(server.IsEmpty(), CreateGroupDialog::kCreate, server, "", "");
  return dialog.DoModal() == ui::id::kOk;
}

bool ConsoleGroupDialogs::RenameGroup(const HostID& server, std::string& name, std::string& description) {
  CreateGroupDialog dialog(server.IsEmpty(), CreateGroupDialog::kRename, server, name, description);
  if (dialog.DoModal() != ui::id::kOk) return false;
  name = dialog.GetName();
  description = dialog.GetDescription();
  return true;
}
