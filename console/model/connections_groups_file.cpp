// The groups manager's elements of the console configuration file.
#include "console/model/connections_groups_manager.h"
#include "console/model/connections_storage.h"
#include "foundation/xml/element.h"
#include "foundation/xml/node_list.h"

namespace {

// An invalid parent gives no children, so the load methods can pass in the result of GetChild
// without checking that the element was there.
std::vector<xml::XmlElement> ValidChildren(const xml::XmlElement& element, const char* name) {
  std::vector<xml::XmlElement> children;
  if (!element.IsValid()) return children;
  const xml::XmlNodeList list = element.GetChildren(name);
  for (int i = 0; i < list.GetCount(); ++i) {
    const xml::XmlElement child = list.GetItem(i);
    if (child.IsValid()) children.push_back(child);
  }
  return children;
}

const char* BooleanText(bool value) { return value ? "true" : "false"; }

}  // namespace

// Members are written as host IDs alone, not as whole connections, so loading depends on the
// connections being stored elsewhere. Writing stops at the first group element that cannot be
// created.
void ConnectionsGroupsManager::SaveServerGroups(const xml::XmlElement& element) const {
  if (!element.IsValid()) return;
  // The parameter is const, so children are appended through this copy of the element.
  xml::XmlElement owner = element;
  for (const SharedPtr<Group>& group : *serverGroups_) {
    xml::XmlElement written = owner.AppendChild("connectionsGroup");
    if (!written.IsValid()) return;
    written.SetAttribute("Name", group->GetName());
    written.SetAttribute("IsGeneral", BooleanText(group->IsGeneral()));
    // Only a group that has a description carries one, so files of groups without stay as before.
    if (!group->GetDescription().empty()) written.SetAttribute("Description", group->GetDescription());
    const auto groupConnections = GetGroupConnections(group);
    for (const SharedPtr<Connection>& member : *groupConnections) {
      member->GetHostID().Save(written);
    }
  }
}

// The connections storage must be filled before this runs: a host that it does not know is dropped
// from its group.
void ConnectionsGroupsManager::LoadServerGroups(const xml::XmlElement& element) {
  for (const xml::XmlElement& read : ValidChildren(element, "connectionsGroup")) {
    const std::string name = read.GetAttribute("Name", "");
    const bool general = read.GetAttributeBool("IsGeneral", false);
    SharedPtr<Members> members(new Members());
    for (const xml::XmlElement& hostElement : ValidChildren(read, HostID::kElementName)) {
      HostID host;
      host.Load(hostElement);
      const SharedPtr<Connection> connection = GetConnectionsStorage().FindConnection(host);
      // A server listed twice within one group is taken once, compared by host ID.
      if (connection.Get() != nullptr && !HoldsServerOf(*members, connection)) {
        members->push_back(connection);
      }
    }
    // The constructor has already made a general group, so a general entry in the file hands its
    // members to that one instead of adding a second. The entry's name and description are then
    // not used, and the former member list is replaced, not merged.
    const SharedPtr<Group> existingGeneral = general ? GetGeneralGroup() : SharedPtr<Group>();
    if (existingGeneral.Get() != nullptr) {
      members_[existingGeneral->GetID()] = members;
      continue;
    }
    const SharedPtr<Group> group = AppendServerGroup(name, read.GetAttribute("Description", ""), general);
    // Replaces the empty list that AppendServerGroup has just registered under this ID.
    members_[group->GetID()] = members;
  }
}

// Writes one "host" per server key, with its groups inside and each group's target names as
// "targetsIQN" texts. LoadTargetGroups reads the same nesting, so the two must change together.
void ConnectionsGroupsManager::SaveTargetGroups(const xml::XmlElement& element) const {
  if (!element.IsValid()) return;
  xml::XmlElement owner = element;
  xml::XmlElement hosts = owner.AppendChild("hosts");
  if (!hosts.IsValid()) return;
  for (const auto& [key, groups] : targetGroups_) {
    xml::XmlElement host = hosts.AppendChild("host");
    if (!host.IsValid()) return;
    host.SetAttribute("Name", key);
    for (const SharedPtr<Group>& group : *groups) {
      xml::XmlElement written = host.AppendChild("group");
      written.SetAttribute("Name", group->GetName());
      written.SetAttribute("IsGeneral", BooleanText(group->IsGeneral()));
      written.SetAttribute("GroupID", group->GetID());
      written.SetAttribute("Description", group->GetDescription());
      xml::XmlElement targets = written.AppendChild("targets");
      for (const std::string& name : *group->GetTargets()) {
        // Empty names are left out, so they do not come back as targets on loading.
        if (!name.empty()) targets.CreateNodeText("targetsIQN", name);
      }
    }
  }
  xml::XmlElement registered = owner.AppendChild("registeredGroup");
  xml::XmlElement group = registered.AppendChild("group");
  group.CreateNodeText("name", "");
  group.CreateNodeText("description", "");
}

// Each host in the file gets a newly built group list that replaces the one held under its key.
// Keys that the file does not mention keep their groups.
void ConnectionsGroupsManager::LoadTargetGroups(const xml::XmlElement& element) {
  if (!element.IsValid()) return;
  const xml::XmlElement hosts = element.GetChild("hosts");
  for (const xml::XmlElement& host : ValidChildren(hosts, "host")) {
    const std::string key = host.GetAttribute("Name", "");
    SharedPtr<Groups> groups(new Groups());
    for (const xml::XmlElement& read : ValidChildren(host, "group")) {
      const bool general = read.GetAttributeBool("IsGeneral", false);
      // A general group gets an empty name and description whatever the file says, the same form
      // in which GetTargetGroup creates one.
      SharedPtr<Group> group(general ? new Group("", "")
                                     : new Group(read.GetAttribute("Name", ""),
                                                 read.GetAttribute("Description", "")));
      group->SetGeneral(general);
      for (const xml::XmlElement& name : ValidChildren(read.GetChild("targets"), "targetsIQN")) {
        group->AddTarget(name.GetText());
      }
      groups->push_back(group);
    }
    targetGroups_[key] = groups;
  }
  // "registeredGroup" holds one empty group that nothing uses.
}
