/*
 * Answers questions about one storage held as a list of nodes, each with a connection, a target
 * and a device. Size, cache, serial id, name and underlying type are read from the first node,
 * which stands for the whole storage; lookups, synchronization and trouble go through the nodes in
 * list order. Nodes are matched by host id and by names, so separate objects describing the same
 * thing count as equal.
 */
#include "console/model/storage_descriptor.h"

#include <cstdlib>

#include "console/model/device.h"
#include "console/model/target.h"

bool StorageNodeDescriptor::IsSameNode(const SharedPtr<StorageNodeDescriptor>& other) const {
  if (other.Get() == nullptr) return false;
  if (other.Get() == this) return true;
  const auto sameObjects = [](const auto& a, const auto& b, const auto& same) {
    // Two missing objects count as equal and one missing as different; past this line both can be
    // dereferenced.
    if (a.Get() == nullptr || b.Get() == nullptr) return a.Get() == b.Get();
    return same(*a, *b);
  };
  return sameObjects(connection_, other->connection_,
                     [](const Connection& a, const Connection& b) { return a.GetHostID().IsEqual(b.GetHostID()); }) &&
         sameObjects(target_, other->target_,
                     [](const Target& a, const Target& b) { return a.GetName() == b.GetName(); }) &&
         sameObjects(device_, other->device_,
                     [](const Device& a, const Device& b) { return a.GetDeviceName() == b.GetDeviceName(); });
}

bool StorageDescriptor::AddNode(const SharedPtr<StorageNodeDescriptor>& node) {
  if (node.Get() == nullptr) return false;
  nodes_->push_back(node);
  return true;
}

SharedPtr<StorageNodeDescriptor> StorageDescriptor::GetNode(unsigned index) const {
  return index < nodes_->size() ? (*nodes_)[index] : SharedPtr<StorageNodeDescriptor>();
}

SharedPtr<StorageNodeDescriptor> StorageDescriptor::FindNodeByConnection(
    const SharedPtr<Connection>& connection) const {
  if (connection.Get() == nullptr) return {};
  for (const SharedPtr<StorageNodeDescriptor>& node : *nodes_) {
    // Every stored node needs a connection here: AddNode rejects an empty node but does not look
    // inside it.
    if (node->GetConnection()->GetHostID().IsEqual(connection->GetHostID())) return node;
  }
  return {};
}

bool StorageDescriptor::ContainsConnection(const SharedPtr<Connection>& connection) const {
  return FindNodeByConnection(connection).Get() != nullptr;
}

bool StorageDescriptor::ContainsTarget(const std::string& targetName) const {
  for (const SharedPtr<StorageNodeDescriptor>& node : *nodes_) {
    if (node->GetTarget()->IsNamed(targetName)) return true;
  }
  return false;
}

bool StorageDescriptor::IsSameStorage(const SharedPtr<StorageDescriptor>& other) const {
  if (other.Get() == nullptr || nodes_->empty() || other->nodes_->empty()) return false;
  // This side offers only its first target, while all nodes of the other are searched, so the
  // order of the other's nodes does not matter.
  return other->ContainsTarget(nodes_->front()->GetTarget()->GetName());
}

bool StorageDescriptor::IsNodeDevice(const HostID& host, const std::string& deviceName) const {
  if (host.IsEmpty()) return false;
  for (const SharedPtr<StorageNodeDescriptor>& node : *nodes_) {
    if (node->GetConnection()->GetHostID().IsEqual(host)) {
      // The first node on that host decides; later nodes are not tried even when the name differs.
      return node->GetDevice()->GetDeviceName() == deviceName;
    }
  }
  return false;
}

uint64_t StorageDescriptor::GetSize() const {
  return nodes_->empty() ? 0 : nodes_->front()->GetDevice()->GetSize();
}

int64_t StorageDescriptor::GetCacheSizeMB() const {
  return nodes_->empty() ? 0 : nodes_->front()->GetDevice()->GetCacheSizeMB();
}

std::string StorageDescriptor::GetSerialId() const {
  return nodes_->empty() ? std::string() : nodes_->front()->GetDevice()->GetSerialId();
}

std::string StorageDescriptor::GetName() const {
  if (nodes_->empty() || nodes_->front()->GetTarget().Get() == nullptr) return {};
  const Target& target = *nodes_->front()->GetTarget();
  return target.GetAlias().empty() ? target.GetName() : target.GetAlias();
}

std::string StorageDescriptor::GetCacheModeCaption() const {
  if (nodes_->empty()) return {};
  // The leading :: reaches the free function; without it the name would find this member, which
  // takes no argument.
  return ::GetCacheModeCaption(nodes_->front()->GetDevice()->GetCacheMode());
}

std::string StorageDescriptor::GetUnderlyingDeviceType() const {
  if (nodes_->empty()) return {};
  const StorageNodeDescriptor& first = *nodes_->front();
  // The first device's storage text serves as the name of a device to look up on the same
  // connection; when none is found the type is empty.
  const SharedPtr<Device> underlying =
      first.GetConnection()->FindDeviceByName(first.GetDevice()->GetStorage());
  return underlying.Get() != nullptr ? underlying->GetDeviceType() : std::string();
}

bool StorageDescriptor::IsSynchronized() const {
  for (const SharedPtr<StorageNodeDescriptor>& node : *nodes_) {
    const Device& device = *node->GetDevice();
    if (!device.HasParameter("ha_synch_status")) return false;
    const std::string status = device.GetParameter("ha_synch_status");
    char* end = nullptr;
    const long value = std::strtol(status.c_str(), &end, 10);
    // The whole text has to be the number 1: "1" passes, "1x" stops at the x, an empty text yields
    // no digits, and "2" is another value. One failing node settles the answer.
    if (end == status.c_str() || *end != '\0' || value != 1) return false;
  }
  return true;
}

SharedPtr<Device> StorageDescriptor::GetDeviceInTrouble() const {
  for (const SharedPtr<StorageNodeDescriptor>& node : *nodes_) {
    const SharedPtr<Device>& device = node->GetDevice();
    if (device.Get() == nullptr) continue;
    const int kind = device->GetStateKind();
    // List order decides, not the kind: with kinds 0, 4 and 2 the second node's device is
    // returned.
    if (kind == 2 || kind == 3 || kind == 4) return device;
  }
  return {};
}

std::string StorageDescriptor::GetStatus(ui::Image* icon) const {
  const SharedPtr<Device> device = GetDeviceInTrouble();
  if (device.Get() == nullptr) return "OK";
  // Reached only with a device in trouble, so an "OK" status leaves the caller's icon untouched.
  if (icon != nullptr) *icon = device->GetSmallIcon();
  return device->GetStateText();
}
