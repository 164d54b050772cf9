#pragma once

#include <string>

class HostID;

// The dialogs of the server and target groups, as the controller's group commands run them.
// They live with the server dialogs, above the controller; the application installs them
// (ConsoleFrontController::SetGroupDialogs). Without them the group commands show nothing. A
// group of `server` is a target group of that server; with an empty `server` it is a server
// group. UI thread.
class IGroupDialogs {
 public:
  virtual ~IGroupDialogs() = default;
  // The groups manager, modal: the server groups, or the target groups of `server`.
  virtual void RunGroupsManager(const HostID& server) = 0;
  // The group dialog for a new group, modal: it creates the group itself on OK. True on OK.
  virtual bool CreateGroup(const HostID& server) = 0;
  // The group dialog for a group's new name and description, modal: `name` and `description`
  // hold the group's own on the way in and the entered ones after OK. True on OK.
  virtual bool RenameGroup(const HostID& server, std::string& name, std::string& description) = 0;
};
