/*
 * Builds a target record from one XML element and answers lookups on it. CreateTargetFromXml fills
 * the text fields, the host and the LUN entries of a new record, whose three lists the constructor
 * has already allocated. Devices and permissions start empty and arrive later through AddDevice
 * and AddPermission. Target names are compared ignoring case, while the identifier that selects a
 * LUN must match exactly.
 */
#include "automation/model/records/target.h"

#include "foundation/values/text_compare.h"
#include "foundation/xml/element.h"
#include "foundation/xml/node_list.h"

namespace lumivanex {

// The lists must exist from the start: the lookups, adds and clears dereference them without a
// check.
Target::Target() : devices_(new Devices), permissions_(new Permissions), luns_(new Luns) {}

// Entries need no null check: luns_ is filled only by CreateTargetFromXml, with new objects, and
// is handed out read-only.
std::string Target::GetLunByEui64Id(const std::string& eui64Id) const {
  for (const SharedPtr<LUNInfo>& entry : *luns_) {
    if (entry->eui64Id == eui64Id) return entry->lun;
  }
  return {};
}

std::string Target::GetParameter(const std::string&) const { return {}; }

// Clears both outputs so that text left over from an earlier call cannot pass for a parameter.
void Target::GetParameterAt(int32_t, std::string& name, std::string& value) const {
  name.clear();
  value.clear();
}

std::string Target::GetParameterName(int32_t) const { return {}; }

int32_t Target::GetParameterCount() const { return 0; }

bool Target::IsNameEqual(const std::string& name) const { return EqualsIgnoringCase(name_, name); }

bool Target::IsSameTarget(const SharedPtr<Target>& other) const {
  return other.Get() != nullptr && EqualsIgnoringCase(name_, other->name_);
}

// A null pointer is dropped silently; a device added twice is kept twice.
void Target::AddDevice(const SharedPtr<Device>& device) {
  if (device.Get() != nullptr) devices_->push_back(device);
}

void Target::AddPermission(const SharedPtr<Permission>& permission) {
  if (permission.Get() != nullptr) permissions_->push_back(permission);
}

bool Target::HasPermission(const std::string& localName) const {
  return FindPermission(localName).Get() != nullptr;
}

SharedPtr<Permission> Target::FindPermission(const std::string& localName) const {
  for (const SharedPtr<Permission>& permission : *permissions_) {
    // The null check matters although AddPermission filters nulls: GetPermissions hands out the
    // same list for writing, so a holder can add one directly.
    if (permission.Get() != nullptr && permission->HasLocalName(localName)) return permission;
  }
  return {};
}

namespace {

// The text of the node at `index`; empty for a node that is no element or cannot be read.
std::string NodeText(const xml::XmlNodeList& nodes, int index) {
  const xml::XmlElement node = nodes.GetItem(index);
  return node.IsValid() ? node.GetText() : std::string();
}

}  // namespace

SharedPtr<Target> CreateTargetFromXml(const xml::XmlElement& element, const LVHostID& host) {
  if (!element.IsValid()) return {};
  const std::string name = element.GetChildText("TargetName", "");
  if (name.empty()) return {};
  SharedPtr<Target> target(new Target);
  target->name_ = name;
  target->alias_ = element.GetChildText("TargetAlias", "");
  target->clustered_ = element.GetChildBool("clustered", false);
  target->deviceName_ = element.GetChildText("DeviceName", "");
  target->targetId_ = element.GetChildText("TargetId", "");
  target->targetLuns_ = element.GetChildText("TargetLuns", "");
  target->targetDevices_ = element.GetChildText("TargetDevices", "");
  target->type_ = element.GetChildText("TargetType", "");
  target->eui64Id_ = element.GetChildText("PE_Eui64Id", "");
  target->host_ = host;

  const xml::XmlNodeList nodes = element.GetChildNodes();
  const int count = nodes.GetCount();
  int i = 0;
  while (i < count) {
    const xml::XmlElement node = nodes.GetItem(i);
    // The entry spans nodes i to i + 3, so the last must lie below count: with 7 nodes, a
    // "TargetLun" at 3 qualifies (6 < 7) and one at 4 does not. A node among them that is no
    // element still takes its place, as an empty text.
    if (node.IsValid() && node.GetName() == "TargetLun" && i + 3 < count) {
      target->luns_->push_back(SharedPtr<Target::LUNInfo>(new Target::LUNInfo{
          NodeText(nodes, i), NodeText(nodes, i + 1), NodeText(nodes, i + 2),
          NodeText(nodes, i + 3)}));
      // Skips the nodes just consumed, so none of them can start another entry.
      i += 4;
    } else {
      ++i;
    }
  }
  return target;
}

}  // namespace lumivanex
