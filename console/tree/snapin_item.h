#pragma once

#include <string>
#include <vector>

#include "foundation/memory/shared_ptr.h"
#include "foundation/values/host_id/host_id.h"

class Connection;
struct ConsoleRefreshResult;
class Group;
class Target;

// One row of the navigation tree as the controller reads it: its kind, the server connection,
// target and group it stands for, and the context-menu commands it runs. The tree items derive
// from it and run their commands. UI thread.
class SnapinItem {
 public:
  // Kinds the controller tests.
  static constexpr int kServersRoot = 1000;
  static constexpr int kServer = 1001;
  static constexpr int kDevice = 1900;
  static constexpr int kTarget = 2600;
  static constexpr int kServerGroup = 3000;
  static constexpr int kTargetGroup = 3200;
  // The context menu's Refresh command.
  static constexpr unsigned kRefreshCommand = 32814;

  SnapinItem(int kind, SharedPtr<Connection> connection, SharedPtr<Target> target,
             SharedPtr<Group> group);
  virtual ~SnapinItem();

  int GetKind() const { return kind_; }
  // Empty when the item has none.
  const SharedPtr<Connection>& GetConnection() const { return connection_; }
  const SharedPtr<Target>& GetTarget() const { return target_; }
  const SharedPtr<Group>& GetGroup() const { return group_; }
  // The server of the item's connection; empty without a connection.
  HostID GetHostID() const;

  // The item's rows one level down (the server list's: its server groups and the servers in
  // none); none unless the tree item has children.
  virtual std::vector<SharedPtr<SnapinItem>> GetChildItems() const { return {}; }

  // Runs a context-menu command on the item.
  virtual void OnCommand(unsigned commandId) = 0;

  // The tree hands the selected item the background refresh's replies (command 1000) so that
  // its pages show fresh data. Items without pages ignore them.
  virtual void OnSnapinCommand(int command, const ConsoleRefreshResult& result) {
    (void)command;
    (void)result;
  }

 private:
  int kind_;
  SharedPtr<Connection> connection_;
  SharedPtr<Target> target_;
  SharedPtr<Group> group_;
};
