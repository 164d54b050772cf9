#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "console/model/connection.h"
#include "console/model/group.h"
#include "foundation/memory/shared_ptr.h"

namespace xml {
class XmlElement;
}

// The server groups and, per server, the target groups of the navigation tree. Server groups
// hold connections of the connection store; a fresh manager has one general server group (empty
// name) that collects the servers of no other group. Target groups of a server (keyed by the
// display text of its HostID) hold target names; each server's list has at most one general
// target group (empty name). Server-group names compare with case, target-group names without.
// Both kinds are written beside the configuration file's "connections" section as
// "connectionsGroups" and "targetGroups"; group ids are never read back.
//
// Operations report refusals by false or an empty reference and show nothing. No lock: the
// tree, the group dialogs and the controller use it on the user-interface thread.
class ConnectionsGroupsManager {
 public:
  using Groups = std::vector<SharedPtr<Group>>;
  using Members = std::vector<SharedPtr<Connection>>;
  using TargetList = std::vector<SharedPtr<Target>>;
  static constexpr const char* kServerGroupsElement = "connectionsGroups";
  static constexpr const char* kTargetGroupsElement = "targetGroups";

  ConnectionsGroupsManager();
  ConnectionsGroupsManager(const ConnectionsGroupsManager&) = delete;
  ConnectionsGroupsManager& operator=(const ConnectionsGroupsManager&) = delete;

  // Server groups.
  SharedPtr<Group> GetServerGroupAt(int index) const;
  Groups GetServerGroups() const { return *serverGroups_; }
  SharedPtr<Group> GetGeneralGroup() const;
  bool HasServerGroupName(const std::string& name) const;
  // Both append a non-general group with no members; true.
  bool CreateServerGroup(const std::string& name, const std::string& description);
  bool AddServerGroup(const std::string& name, const std::string& description);
  // Removes the group and hands its members that the store still holds to the general group.
  // False for an empty reference, a group the manager does not hold, and the general group.
  bool RemoveServerGroup(const SharedPtr<Group>& group);
  // The group's member list (shared); a new empty list for an unknown group.
  SharedPtr<Members> GetGroupConnections(const SharedPtr<Group>& group) const;
  bool AddConnectionToGroup(const SharedPtr<Group>& group, const SharedPtr<Connection>& connection);
  bool AddConnectionToGeneralGroup(const SharedPtr<Connection>& connection);
  // Removes the server from the first group that holds it.
  bool RemoveConnectionFromGroups(const SharedPtr<Connection>& connection);
  // Removes the server from every group and adds it to `group`; false when `group` holds it.
  bool MoveConnectionToGroup(const SharedPtr<Group>& group, const SharedPtr<Connection>& connection);
  bool IsConnectionInGroup(const SharedPtr<Group>& group,
                           const SharedPtr<Connection>& connection) const;
  // Empty, or the translated general caption ("IDS_GROUP_MANAGER_HOST_GENERAL_CAPTION").
  static bool IsReservedGroupName(const std::string& name);

  // Target groups.
  SharedPtr<Groups> GetTargetGroups(const std::string& serverKey) const;
  bool HasTargetGroup(const std::string& serverKey, const std::string& name) const;
  bool AddTargetGroup(const std::string& serverKey, const std::string& name,
                      const std::string& description);
  // The server's group of exactly that name; a server without a list first gets one holding a
  // new general group, which is returned whatever the name.
  SharedPtr<Group> GetTargetGroup(const std::string& serverKey, const std::string& name);
  static std::string GetGeneralTargetGroupName() { return {}; }
  // The targets of the server's connection that the group names, in group order.
  TargetList GetGroupTargets(const std::string& serverKey, const SharedPtr<Group>& group) const;
  // Whether the group holds the target; an unassigned target of a connected server joins the
  // first group asked about it.
  bool IsTargetInGroup(const std::string& serverKey, const SharedPtr<Group>& group,
                       const std::string& name);
  bool AddTargetToGroup(const std::string& serverKey, const SharedPtr<Group>& group,
                        const std::string& name);
  bool RemoveTargetFromGroups(const std::string& serverKey, const std::string& name);
  bool MoveTargetToGroup(const std::string& serverKey, const SharedPtr<Group>& group,
                         const std::string& name);
  // Removes the group; its targets go to the server's first group when that is general.
  bool RemoveTargetGroup(const std::string& serverKey, const SharedPtr<Group>& group);
  SharedPtr<Group> FindGroupOfTarget(const std::string& serverKey, const std::string& name) const;
  // The server's target groups move from `oldKey` to `newKey` (the server's new identity); a
  // list the new key held is replaced. Nothing when the keys are equal, either is empty or the
  // old key has no list.
  void RenameServer(const std::string& oldKey, const std::string& newKey);

  // The controller's notices about a server; nothing to do for the groups.
  void ForgetServer(const HostID&) {}
  void ReleaseServer(const HostID&) {}
  void RefreshServer(const HostID&) {}

  // The file's elements: one "connectionsGroup" per server group, and "hosts" with one "host"
  // per server that has target groups, then "registeredGroup". Members are resolved through the
  // connection store at load; unknown servers are dropped.
  void LoadServerGroups(const xml::XmlElement& element);
  void SaveServerGroups(const xml::XmlElement& element) const;
  void LoadTargetGroups(const xml::XmlElement& element);
  void SaveTargetGroups(const xml::XmlElement& element) const;
  static std::string GetServerGroupsElementName() { return kServerGroupsElement; }
  static std::string GetTargetGroupsElementName() { return kTargetGroupsElement; }

 private:
  SharedPtr<Members> MembersOf(const SharedPtr<Group>& group) const;
  static bool HoldsServerOf(const Members& members, const SharedPtr<Connection>& connection);
  SharedPtr<Group> AppendServerGroup(const std::string& name, const std::string& description,
                                     bool general);

  SharedPtr<Groups> serverGroups_;
  std::unordered_map<std::string, SharedPtr<Members>> members_;
  std::unordered_map<std::string, SharedPtr<Groups>> targetGroups_;
};

// The one manager, made on first use; DestroyConnectionsGroupsManager deletes it at exit,
// before the connection store.
ConnectionsGroupsManager& GetConnectionsGroupsManager();
void DestroyConnectionsGroupsManager();
