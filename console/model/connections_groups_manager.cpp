/*
 * Sorts the console's connections into server groups and, for each server key, target names into
 * target groups. Server groups stand in an ordered list while their members lie in a map keyed by
 * group ID, so the two must be changed together. Target groups store names, which are resolved to
 * live targets through the connections storage when asked for. A general server group exists from
 * construction on and takes over the members of removed groups. A single shared manager is created
 * on first use, and the mutex guards its creation and destruction, not its data.
 */
#include "console/model/connections_groups_manager.h"

#include <memory>
#include <mutex>

#include "console/model/connections_storage.h"
#include "foundation/values/language_data_provider.h"
#include "foundation/values/text_compare.h"

namespace {

// Servers are compared by host ID, not by pointer, so two connection objects for the same host
// count as one member.
bool HoldsServer(const ConnectionsGroupsManager::Members& members, const HostID& host) {
  for (const SharedPtr<Connection>& member : members) {
    if (member->GetHostID().IsEqual(host)) return true;
  }
  return false;
}

std::mutex groupsManagerMutex;
std::unique_ptr<ConnectionsGroupsManager> groupsManager;

}  // namespace

// Gives LoadServerGroups the same duplicate test that AddConnectionToGroup uses.
bool ConnectionsGroupsManager::HoldsServerOf(const Members& members,
                                             const SharedPtr<Connection>& connection) {
  return HoldsServer(members, connection->GetHostID());
}

// The unnamed general group is made at once, so that GetGeneralGroup has a result before any file
// is loaded.
ConnectionsGroupsManager::ConnectionsGroupsManager() : serverGroups_(new Groups()) {
  AppendServerGroup("", "", true);
}

// Registers an empty member list along with the group. Without that entry AddConnectionToGroup
// would refuse every connection for the group.
SharedPtr<Group> ConnectionsGroupsManager::AppendServerGroup(const std::string& name,
                                                             const std::string& description,
                                                             bool general) {
  SharedPtr<Group> group(new Group(name, description));
  group->SetGeneral(general);
  serverGroups_->push_back(group);
  members_[group->GetID()] = SharedPtr<Members>(new Members());
  return group;
}

// Gives the live list, so changes through the pointer change the group. A null or unregistered
// group gives an empty pointer, and the lookup adds no entry to the map.
SharedPtr<ConnectionsGroupsManager::Members> ConnectionsGroupsManager::MembersOf(
    const SharedPtr<Group>& group) const {
  if (group.Get() == nullptr) return {};
  const auto found = members_.find(group->GetID());
  return found != members_.end() ? found->second : SharedPtr<Members>();
}

// An index outside the list, negative ones included, gives an empty pointer.
SharedPtr<Group> ConnectionsGroupsManager::GetServerGroupAt(int index) const {
  if (index < 0 || index >= static_cast<int>(serverGroups_->size())) return {};
  return (*serverGroups_)[index];
}

SharedPtr<Group> ConnectionsGroupsManager::GetGeneralGroup() const {
  for (const SharedPtr<Group>& group : *serverGroups_) {
    if (group->IsGeneral()) return group;
  }
  return {};
}

bool ConnectionsGroupsManager::HasServerGroupName(const std::string& name) const {
  for (const SharedPtr<Group>& group : *serverGroups_) {
    if (group->HasName(name)) return true;
  }
  return false;
}

// Neither the name nor its uniqueness is tested here. A caller that needs either asks
// IsReservedGroupName and HasServerGroupName first.
bool ConnectionsGroupsManager::CreateServerGroup(const std::string& name,
                                                 const std::string& description) {
  AppendServerGroup(name, description, false);
  return true;
}

bool ConnectionsGroupsManager::AddServerGroup(const std::string& name,
                                              const std::string& description) {
  return CreateServerGroup(name, description);
}

// Removes the group and its member list, then passes the members to the general group. False means
// a null, unknown or general group, and nothing has changed.
bool ConnectionsGroupsManager::RemoveServerGroup(const SharedPtr<Group>& group) {
  if (group.Get() == nullptr) return false;
  for (auto at = serverGroups_->begin(); at != serverGroups_->end(); ++at) {
    if (!(*at)->IsEqual(*group)) continue;
    // Its members would be handed to a general group that no longer exists.
    if ((*at)->IsGeneral()) return false;
    // The ID is copied before the erase, because the list may hold the last reference to this
    // group object. The member list is likewise kept by its own pointer before its map entry goes.
    const std::string id = (*at)->GetID();
    serverGroups_->erase(at);
    const SharedPtr<Members> members = members_[id];
    members_.erase(id);
    if (members.Get() != nullptr) {
      for (const SharedPtr<Connection>& member : *members) {
        // A connection that has meanwhile left the storage is let go rather than brought back
        // through the general group.
        if (GetConnectionsStorage().IsConnectionExist(member->GetHostID())) {
          AddConnectionToGeneralGroup(member);
        }
      }
    }
    return true;
  }
  return false;
}

// The result is never null, so callers can loop over it directly. For an unknown group it is a new
// list that is not stored, and additions to it reach no group.
SharedPtr<ConnectionsGroupsManager::Members> ConnectionsGroupsManager::GetGroupConnections(
    const SharedPtr<Group>& group) const {
  const SharedPtr<Members> members = MembersOf(group);
  return members.Get() != nullptr ? members : SharedPtr<Members>(new Members());
}

// False covers a null connection, an unregistered group and a server already in this group. Other
// groups are not searched; MoveConnectionToGroup is the one that takes the connection out of them
// first.
bool ConnectionsGroupsManager::AddConnectionToGroup(const SharedPtr<Group>& group,
                                                    const SharedPtr<Connection>& connection) {
  if (connection.Get() == nullptr) return false;
  const SharedPtr<Members> members = MembersOf(group);
  if (members.Get() == nullptr || HoldsServer(*members, connection->GetHostID())) return false;
  members->push_back(connection);
  return true;
}

bool ConnectionsGroupsManager::AddConnectionToGeneralGroup(
    const SharedPtr<Connection>& connection) {
  return AddConnectionToGroup(GetGeneralGroup(), connection);
}

// Stops after the first removal, which also means the iterator is not used after erase has made it
// invalid.
bool ConnectionsGroupsManager::RemoveConnectionFromGroups(
    const SharedPtr<Connection>& connection) {
  if (connection.Get() == nullptr) return false;
  for (const SharedPtr<Group>& group : *serverGroups_) {
    const SharedPtr<Members> members = MembersOf(group);
    if (members.Get() == nullptr) continue;
    for (auto at = members->begin(); at != members->end(); ++at) {
      if ((*at)->GetHostID().IsEqual(connection->GetHostID())) {
        members->erase(at);
        return true;
      }
    }
  }
  return false;
}

// Clears the server from all groups before adding it, so it ends up in no more than one. A
// connection already in the wanted group is left alone and keeps its place in the list.
bool ConnectionsGroupsManager::MoveConnectionToGroup(const SharedPtr<Group>& group,
                                                     const SharedPtr<Connection>& connection) {
  if (connection.Get() == nullptr || IsConnectionInGroup(group, connection)) return false;
  for (auto& [id, members] : members_) {
    std::erase_if(*members, [&](const SharedPtr<Connection>& member) {
      return member->GetHostID().IsEqual(connection->GetHostID());
    });
  }
  AddConnectionToGroup(group, connection);
  return true;
}

bool ConnectionsGroupsManager::IsConnectionInGroup(const SharedPtr<Group>& group,
                                                   const SharedPtr<Connection>& connection) const {
  const SharedPtr<Members> members = MembersOf(group);
  return members.Get() != nullptr && connection.Get() != nullptr &&
         HoldsServer(*members, connection->GetHostID());
}

// The empty name belongs to the general group. The second reserved name is a translated caption,
// so it varies with the console's language, and it is compared with case.
bool ConnectionsGroupsManager::IsReservedGroupName(const std::string& name) {
  return name.empty() || name == TranslateValueText("IDS_GROUP_MANAGER_HOST_GENERAL_CAPTION");
}

// For a known server this is the live list, and RemoveTargetGroup relies on that to erase from it.
// For an unknown one it is a new empty list, and the key is not registered.
SharedPtr<ConnectionsGroupsManager::Groups> ConnectionsGroupsManager::GetTargetGroups(
    const std::string& serverKey) const {
  const auto found = targetGroups_.find(serverKey);
  return found != targetGroups_.end() ? found->second : SharedPtr<Groups>(new Groups());
}

// Case is ignored, so "Backup" and "backup" count as the same group on one server.
bool ConnectionsGroupsManager::HasTargetGroup(const std::string& serverKey,
                                              const std::string& name) const {
  const auto targetGroups = GetTargetGroups(serverKey);
  for (const SharedPtr<Group>& group : *targetGroups) {
    if (EqualsIgnoringCase(group->GetName(), name)) return true;
  }
  return false;
}

// An empty name creates a general group. False means that the server already has a group of this
// name.
bool ConnectionsGroupsManager::AddTargetGroup(const std::string& serverKey,
                                              const std::string& name,
                                              const std::string& description) {
  if (HasTargetGroup(serverKey, name)) return false;
  SharedPtr<Group> group(new Group(name, description));
  group->SetGeneral(name.empty());
  SharedPtr<Groups>& list = targetGroups_[serverKey];
  // Indexing the map with a new key has just created an empty pointer there, so the list must be
  // made before it is used.
  if (list.Get() == nullptr) list.Reset(new Groups());
  list->push_back(group);
  return true;
}

// Moves the groups to the new key and replaces any that were already held under it. The local
// pointer keeps the list alive between the erase and the insertion.
void ConnectionsGroupsManager::RenameServer(const std::string& oldKey, const std::string& newKey) {
  if (oldKey.empty() || newKey.empty() || oldKey == newKey) return;
  const auto found = targetGroups_.find(oldKey);
  if (found == targetGroups_.end()) return;
  SharedPtr<Groups> groups = found->second;
  targetGroups_.erase(found);
  targetGroups_[newKey] = groups;
}

// Not a plain lookup: the first question about a server registers a list with one general group
// and returns that group, whatever name was asked for. Later calls search the list and may give an
// empty pointer.
SharedPtr<Group> ConnectionsGroupsManager::GetTargetGroup(const std::string& serverKey,
                                                          const std::string& name) {
  SharedPtr<Groups>& list = targetGroups_[serverKey];
  if (list.Get() == nullptr) {
    SharedPtr<Group> general(new Group("", ""));
    general->SetGeneral(true);
    list.Reset(new Groups{general});
    return general;
  }
  for (const SharedPtr<Group>& group : *list) {
    if (group->HasName(name)) return group;
  }
  return {};
}

// Resolves the group's names against the server's current targets. A name without a target is
// skipped here but stays in the group; an unknown server gives an empty result.
ConnectionsGroupsManager::TargetList ConnectionsGroupsManager::GetGroupTargets(
    const std::string& serverKey, const SharedPtr<Group>& group) const {
  TargetList targets;
  if (group.Get() == nullptr || serverKey.empty()) return targets;
  SharedPtr<Connection> connection;
  if (!GetConnectionsStorage().GetConnection(HostID(serverKey), connection)) return targets;
  const auto targetGroups = GetTargetGroups(serverKey);
  for (const SharedPtr<Group>& own : *targetGroups) {
    if (!EqualsIgnoringCase(own->GetID(), group->GetID())) continue;
    for (const std::string& name : *own->GetTargets()) {
      const SharedPtr<Target> target = connection->FindTarget(name);
      if (target.Get() != nullptr) targets.push_back(target);
    }
  }
  return targets;
}

// This can change the groups. A target listed in another group gives false, but one listed in no
// group is added to the group asked about, provided the server is connected and has it. The order
// in which groups are asked about therefore decides where an unlisted target goes.
bool ConnectionsGroupsManager::IsTargetInGroup(const std::string& serverKey,
                                               const SharedPtr<Group>& group,
                                               const std::string& name) {
  SharedPtr<Connection> connection;
  const bool known = !serverKey.empty() && GetConnectionsStorage().GetConnection(HostID(serverKey), connection);
  // The group's own list and the server's target, asked of the target alone: a tree of a server
  // with thousands of targets asks this once per target.
  if (group.Get() != nullptr && known && connection->FindTarget(name).Get() != nullptr) {
    const auto groups = GetTargetGroups(serverKey);
    for (const SharedPtr<Group>& own : *groups) {
      if (EqualsIgnoringCase(own->GetID(), group->GetID()) && own->ListsTarget(name)) return true;
    }
  }
  // Called for its side effect: a server without any groups gets its general group here. The
  // result is not needed.
  GetTargetGroup(serverKey, "");
  const auto targetGroups = GetTargetGroups(serverKey);
  // From here on, being listed anywhere settles the answer as false, which keeps the adoption
  // below from putting a target into a second group.
  for (const SharedPtr<Group>& own : *targetGroups) {
    if (own->ListsTarget(name)) return false;
  }
  // The connection is still empty when the key was empty or unknown to the storage, so it must be
  // tested before its state is read.
  if (group.Get() == nullptr || connection.Get() == nullptr ||
      connection->GetState() != Connection::kConnected) {
    return false;
  }
  if (connection->FindTarget(name).Get() == nullptr) return false;
  group->AddTarget(name);
  return true;
}

// False does not always mean that the target is outside the group. For a connected server
// IsTargetInGroup may have just added an unlisted target itself, and the method then stops as if
// it had been there before.
bool ConnectionsGroupsManager::AddTargetToGroup(const std::string& serverKey,
                                                const SharedPtr<Group>& group,
                                                const std::string& name) {
  if (name.empty() || group.Get() == nullptr || serverKey.empty()) return false;
  SharedPtr<Connection> connection;
  if (GetConnectionsStorage().GetConnection(HostID(serverKey), connection) &&
      connection->GetState() == Connection::kConnected &&
      IsTargetInGroup(serverKey, group, name)) {
    return false;
  }
  // Uses find so that an unknown server is refused rather than registered with an empty pointer.
  const auto found = targetGroups_.find(serverKey);
  if (found == targetGroups_.end()) return false;
  for (const SharedPtr<Group>& own : *found->second) {
    // The stored group is matched by name, not by ID as in GetGroupTargets, and the target goes
    // into the stored object rather than the one passed in.
    if (own->HasName(group->GetName())) {
      own->AddTarget(name);
      return true;
    }
  }
  return false;
}

// Removes the name from the first group that had it and stops there; false means that no group
// listed it.
bool ConnectionsGroupsManager::RemoveTargetFromGroups(const std::string& serverKey,
                                                      const std::string& name) {
  if (serverKey.empty() || name.empty()) return false;
  const auto targetGroups = GetTargetGroups(serverKey);
  for (const SharedPtr<Group>& group : *targetGroups) {
    if (group->RemoveTarget(name)) return true;
  }
  return false;
}

// The removal must come first, or the target would stay listed in its old group as well. For a
// connected server that has the target, the check inside AddTargetToGroup then adopts the now
// unlisted name and makes that call return false, so its result says nothing about the move.
bool ConnectionsGroupsManager::MoveTargetToGroup(const std::string& serverKey,
                                                 const SharedPtr<Group>& group,
                                                 const std::string& name) {
  if (IsTargetInGroup(serverKey, group, name)) return false;
  RemoveTargetFromGroups(serverKey, name);
  AddTargetToGroup(serverKey, group, name);
  return true;
}

// The group's targets are collected while it is still in the list, since GetGroupTargets finds
// nothing once it is erased. They are handed over only if the first group in the list is a general
// one.
bool ConnectionsGroupsManager::RemoveTargetGroup(const std::string& serverKey,
                                                 const SharedPtr<Group>& group) {
  if (group.Get() == nullptr) return false;
  const TargetList targets = GetGroupTargets(serverKey, group);
  const SharedPtr<Groups> list = GetTargetGroups(serverKey);
  if (!list->empty() && list->front()->IsGeneral()) {
    for (const SharedPtr<Target>& target : targets) list->front()->AddTarget(target->GetName());
  }
  for (auto at = list->begin(); at != list->end(); ++at) {
    if ((*at)->HasName(group->GetName())) {
      list->erase(at);
      return true;
    }
  }
  return false;
}

// Changes nothing, unlike IsTargetInGroup: a target that no group lists gives an empty pointer and
// stays unlisted.
SharedPtr<Group> ConnectionsGroupsManager::FindGroupOfTarget(const std::string& serverKey,
                                                             const std::string& name) const {
  const auto targetGroups = GetTargetGroups(serverKey);
  for (const SharedPtr<Group>& group : *targetGroups) {
    if (group->ListsTarget(name)) return group;
  }
  return {};
}

// The lock covers the creation and not the later use of the reference, which stays valid until
// DestroyConnectionsGroupsManager is called. A call after that creates a new manager holding just
// its general group.
ConnectionsGroupsManager& GetConnectionsGroupsManager() {
  std::lock_guard<std::mutex> lock(groupsManagerMutex);
  if (!groupsManager) groupsManager = std::make_unique<ConnectionsGroupsManager>();
  return *groupsManager;
}

void DestroyConnectionsGroupsManager() {
  // Declared before the lock so that it is destroyed after it: the manager's destructor runs with
  // the mutex already released, and code it reaches could take the mutex without a deadlock.
  std::unique_ptr<ConnectionsGroupsManager> gone;
  std::lock_guard<std::mutex> lock(groupsManagerMutex);
  gone = std::move(groupsManager);
}
