#pragma once

#include "console/controller/group_dialogs.h"

// The groups manager and the group dialog, for the controller's group commands. UI thread.
class ConsoleGroupDialogs : public IGroupDialogs {
 public:
  void RunGroupsManager(const HostID& server) override;
  bool CreateGroup(const HostID& server) override;
  bool RenameGroup(const HostID& server, std::string& name, std::string& description) override;
};
