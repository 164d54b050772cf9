/*
 * Keeps one target's fields and its lists of initiators, devices and permissions, and builds
 * targets and initiators from XML elements. CreateTargetFromXml makes a target with empty lists,
 * which the Add and Load methods then fill. The lists are edited in place and not replaced, so a
 * reference taken from a getter sees later changes. Names identify targets and devices here, so
 * matching ignores case rather than comparing objects.
 */
#include "console/model/target.h"

#include <algorithm>

#include "foundation/values/text_compare.h"
#include "foundation/xml/document.h"
#include "foundation/xml/element.h"
#include "foundation/xml/node_list.h"

Target::Target() : initiators_(new Initiators()), devices_(new Devices()), permissions_(new Permissions()) {}

// The pointer is borrowed: it stays valid while the list or another SharedPtr holds the device.
// Negative indexes are turned away before the cast, which would make them huge.
IDevice* Target::GetDevice(int index) const {
  if (index < 0 || index >= GetDeviceCount()) return nullptr;
  return (*devices_)[static_cast<std::size_t>(index)].Get();
}

IPermission* Target::GetPermission(int index) const {
  if (index < 0 || index >= GetPermissionCount()) return nullptr;
  return (*permissions_)[static_cast<std::size_t>(index)].Get();
}

bool Target::IsNamed(const std::string& name) const { return EqualsIgnoringCase(name_, name); }

bool Target::IsSameTarget(const SharedPtr<Target>& other) const {
  return other.Get() != nullptr && EqualsIgnoringCase(name_, other->name_);
}

SharedPtr<Device> Target::AddDevice(const SharedPtr<Device>& device) {
  // RemoveDevice and RefreshDevice dereference entries without a check, so empty references must
  // stay out of the list, also when it is edited through GetDevices.
  if (device.Get() != nullptr) devices_->push_back(device);
  return device;
}

void Target::AddPermission(const SharedPtr<Permission>& permission) {
  if (permission.Get() != nullptr) permissions_->push_back(permission);
}

bool Target::HasPermission(const std::string& name) const {
  return std::any_of(permissions_->begin(), permissions_->end(),
                     [&](const SharedPtr<Permission>& p) { return p.Get() != nullptr && p->MatchesLocalName(name); });
}

void Target::RemoveDevice(const IDevice* device) {
  if (device == nullptr) return;
  // The name is copied first because `device` may itself be an entry that the erasure destroys.
  const std::string name = device->GetDeviceName();
  std::erase_if(*devices_, [&](const SharedPtr<Device>& entry) {
    return EqualsIgnoringCase(entry->GetDeviceName(), name);
  });
}

void Target::RefreshDevice(const SharedPtr<Device>& fresh) {
  if (fresh.Get() == nullptr) return;
  for (const SharedPtr<Device>& entry : *devices_) {
    if (!entry->IsSameDevice(fresh.Get())) continue;
    // The parameters come first, so that the state is recomputed from the new ones. The loop runs
    // on after a match, so duplicates are refreshed too.
    entry->ShareParameters(fresh);
    entry->UpdateState();
  }
}

void Target::LoadInitiators(const std::string& replyText) {
  // Emptying before the parse keeps the early returns below from leaving initiators of an earlier
  // reply.
  initiators_->clear();
  xml::XmlDocument document;
  document.Create();
  if (!document.LoadXml(replyText)) return;
  const xml::XmlElement response = document.GetChild("response");
  if (!response.IsValid()) return;
  const xml::XmlNodeList names = response.GetChildren("InitiatorName");
  for (int i = 0; i < names.GetCount(); ++i) {
    AddInitiator(SharedPtr<Initiator>(new Initiator(names.GetItem(i).GetText())));
  }
}

void Target::SetFields(std::string name, std::string alias, bool clustered, std::string deviceName,
                       std::string targetId, std::string lunsText, std::string devicesText) {
  name_ = std::move(name);
  alias_ = std::move(alias);
  clustered_ = clustered;
  deviceName_ = std::move(deviceName);
  targetId_ = std::move(targetId);
  lunsText_ = std::move(lunsText);
  devicesText_ = std::move(devicesText);
}

SharedPtr<Target> CreateTargetFromXml(const xml::XmlElement& element) {
  if (!element.IsValid()) return {};
  std::string name = element.GetChildText("TargetName", "");
  // The name is the target's identity in IsNamed and IsSameTarget, so an element without one
  // yields no target.
  if (name.empty()) return {};
  SharedPtr<Target> target(new Target());
  target->SetFields(std::move(name), element.GetChildText("TargetAlias", ""),
                    element.GetChildBool("clustered", false), element.GetChildText("DeviceName", ""),
                    element.GetChildText("TargetId", ""), element.GetChildText("TargetLuns", ""),
                    element.GetChildText("TargetDevices", ""));
  return target;
}

SharedPtr<Initiator> CreateInitiatorFromXml(const xml::XmlElement& element) {
  if (!element.IsValid()) return {};
  std::string name = element.GetText();
  // Stricter than LoadInitiators, which keeps an initiator with an empty name.
  if (name.empty()) return {};
  return SharedPtr<Initiator>(new Initiator(std::move(name)));
}
