/*
 * Keeps a cluster's nodes and channel networks, and works out from the nodes' targets which
 * mirrored storages exist. Nodes are matched by host ID, so two connection objects with the same
 * host ID count as one node. The channels sit in two sorted sets, which AddPieces fills from lists
 * and the text functions join again. Clustered storages are not stored: each request walks the
 * nodes, their targets and the partner names found in the device parameters.
 */
#include "console/model/cluster.h"

#include <cstdlib>
#include <string_view>

#include "console/model/connections_storage.h"
#include "foundation/network/address_text.h"
#include "foundation/xml/element.h"
#include "foundation/xml/node_list.h"
#include "platform/os/uuid.h"

namespace {

// The texts each followed by the separator, with the last character of the whole removed.
std::string Joined(const std::vector<std::string>& texts, const std::string& separator) {
  std::string joined;
  for (const std::string& text : texts) joined += text + separator;
  if (!joined.empty()) joined.pop_back();
  return joined;
}

bool CoversNetwork(const NetworkInterfaceAddresses& interfaces, const std::string& network) {
  for (const auto& [key, entry] : interfaces) {
    if (!IsLoopbackAddress(entry.address) &&
        GetNetworkAddress(entry.address, entry.mask) == network) {
      return true;
    }
  }
  return false;
}

// The first device of the target, when the target has one.
SharedPtr<Device> FirstDevice(const Target& target) {
  const SharedPtr<Target::Devices> devices = target.GetDevices();
  // Empty for a target without devices; both callers test for that before they use the device.
  return devices->empty() ? SharedPtr<Device>() : devices->front();
}

// The target names of partners 1 to `count` that the device names, in partner order. Only the
// parameters the device has are visited, so a hostile count costs nothing.
std::vector<std::string> PartnerTargets(const Device& device, unsigned long count) {
  static constexpr std::string_view kPrefix = "ha_partner_node";
  static constexpr std::string_view kSuffix = "_target_name";
  std::map<unsigned long, std::string> byNumber;
  const auto parameters = device.GetParameters();
  for (const auto& [name, value] : *parameters) {
    // The length test guarantees at least one character between prefix and suffix, which
    // digits.front() below relies on.
    if (name.size() <= kPrefix.size() + kSuffix.size() || !name.starts_with(kPrefix) ||
        !name.ends_with(kSuffix)) {
      continue;
    }
    const std::string digits =
        name.substr(kPrefix.size(), name.size() - kPrefix.size() - kSuffix.size());
    // Nine digits at most keep std::stoul from overflowing. Refusing a leading zero leaves each
    // number one spelling, so "1" and "01" cannot compete for one map entry.
    if (digits.size() > 9 || digits.front() == '0' ||
        digits.find_first_not_of("0123456789") != std::string::npos) {
      continue;
    }
    const unsigned long number = std::stoul(digits);
    // With a count of 2, "ha_partner_node2_target_name" is taken and
    // "ha_partner_node3_target_name" is not. The map sorts by number, so partner 10 follows
    // partner 9, which sorting by name would not give.
    if (number >= 1 && number <= count) byNumber[number] = device.GetParameter(name);
  }
  std::vector<std::string> names;
  for (const auto& [number, target] : byNumber) names.push_back(target);
  return names;
}

}  // namespace

// The random GUID holds until SetGUID or Load replaces it.
Cluster::Cluster(std::string name)
    : guid_(os::Uuid::NewRandom().ToString()), name_(std::move(name)) {}

// An index past the end gives an empty pointer, so the caller tests the result.
SharedPtr<Connection> Cluster::GetNode(unsigned index) const {
  return index < nodes_.size() ? nodes_[index] : SharedPtr<Connection>();
}

bool Cluster::ContainsNode(const SharedPtr<Connection>& node) const {
  if (node.Get() == nullptr) return false;
  for (const SharedPtr<Connection>& own : nodes_) {
    if (own->GetHostID().IsEqual(node->GetHostID())) return true;
  }
  return false;
}

bool Cluster::AddNode(const SharedPtr<Connection>& node) {
  // Refusing a second node with the same host ID keeps one entry per server, which lets RemoveNode
  // stop at its first match.
  if (node.Get() == nullptr || ContainsNode(node)) return false;
  nodes_.push_back(node);
  ++settingsVersion_;
  return true;
}

void Cluster::RemoveNode(const SharedPtr<Connection>& node) {
  if (node.Get() == nullptr) return;
  for (auto at = nodes_.begin(); at != nodes_.end(); ++at) {
    if ((*at)->GetHostID().IsEqual(node->GetHostID())) {
      nodes_.erase(at);
      // The erase invalidates the iterator, so the loop has to end here.
      break;
    }
  }
  ++settingsVersion_;
  if (nodes_.empty()) ClearChannels();
}

void Cluster::RemoveAllNodes() {
  nodes_.clear();
  ++settingsVersion_;
}

bool Cluster::IsAnyNodeConnected() const {
  // A cluster without nodes counts as connected; the loop alone would answer false for it.
  if (nodes_.empty()) return true;
  for (const SharedPtr<Connection>& node : nodes_) {
    if (node->GetState() == Connection::kConnected) return true;
  }
  return false;
}

bool Cluster::IsSameCluster(const SharedPtr<Cluster>& other) const {
  // Only the name decides, compared with case; GUID, nodes and channels play no part.
  return other.Get() != nullptr && other->name_ == name_;
}

void Cluster::AddSyncChannel(const std::string& channel) {
  if (channel.empty()) return;
  sync_.insert(channel);
  ++settingsVersion_;
}

void Cluster::AddHeartbeatChannel(const std::string& channel) {
  if (channel.empty()) return;
  heartbeat_.insert(channel);
  ++settingsVersion_;
}

void Cluster::AddPieces(const std::string& list, const std::string& separator,
                        void (Cluster::*add)(const std::string&), Cluster* cluster) {
  // Without a separator there is no character to search for, so the whole list is taken as one
  // channel.
  if (separator.empty()) {
    (cluster->*add)(list);
    return;
  }
  std::size_t start = 0;
  while (true) {
    const std::size_t end = list.find(separator.front(), start);
    (cluster->*add)(list.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) return;
    start = end + 1;
  }
}

void Cluster::AddSyncChannels(const std::string& list, const std::string& separator) {
  AddPieces(list, separator, &Cluster::AddSyncChannel, this);
}

void Cluster::AddHeartbeatChannels(const std::string& list, const std::string& separator) {
  AddPieces(list, separator, &Cluster::AddHeartbeatChannel, this);
}

void Cluster::ClearChannels() {
  sync_.clear();
  heartbeat_.clear();
  ++settingsVersion_;
}

std::string Cluster::GetSyncChannelsText(const std::string& separator) const {
  return Joined({sync_.begin(), sync_.end()}, separator);
}

std::string Cluster::GetHeartbeatChannelsText(const std::string& separator) const {
  return Joined({heartbeat_.begin(), heartbeat_.end()}, separator);
}

std::string Cluster::GetChannelsText(const std::string& separator) const {
  // Synchronisation networks come first, then heartbeat networks; one that serves as both appears
  // twice.
  std::vector<std::string> all(sync_.begin(), sync_.end());
  all.insert(all.end(), heartbeat_.begin(), heartbeat_.end());
  return Joined(all, separator);
}

std::string Cluster::GetNodesText(const std::string& separator) const {
  std::vector<std::string> texts;
  for (const SharedPtr<Connection>& node : nodes_) {
    const HostID& host = node->GetHostID();
    texts.push_back(host.GetIPAddress().GetValueText() + ":" + host.GetPort().GetValueText());
  }
  return Joined(texts, separator);
}

bool Cluster::CheckServerNetworks(const NetworkInterfaceAddresses* interfaces,
                                  std::string& missing) const {
  if (interfaces == nullptr) return false;
  // Stays true for a cluster without channels. The loops do not stop at the first gap, because the
  // caller gets the full list of missing networks.
  bool covered = true;
  for (const std::set<std::string>* channels : {&sync_, &heartbeat_}) {
    for (const std::string& channel : *channels) {
      if (CoversNetwork(*interfaces, channel)) continue;
      missing += channel + ";";
      covered = false;
    }
  }
  if (!missing.empty()) missing.pop_back();
  return covered;
}

SharedPtr<StorageNodeDescriptor> Cluster::FindStorageNode(const std::string& targetName) const {
  for (const SharedPtr<Connection>& node : nodes_) {
    const SharedPtr<Target> target = node->FindTarget(targetName);
    // A server without the target, or whose target has no device, does not end the search; the
    // next node is asked.
    if (target.Get() == nullptr) continue;
    const SharedPtr<Device> device = FirstDevice(*target);
    if (device.Get() != nullptr) {
      return SharedPtr<StorageNodeDescriptor>(new StorageNodeDescriptor(node, target, device));
    }
  }
  return {};
}

SharedPtr<Cluster::Storages> Cluster::GetClusteredStorages() const {
  SharedPtr<Storages> storages(new Storages());
  for (const SharedPtr<Connection>& node : nodes_) {
    const auto targetList = node->GetTargets();
    for (const SharedPtr<Target>& target : *targetList) {
      bool listed = false;
      for (const SharedPtr<StorageDescriptor>& storage : *storages) {
        // A target already taken in as another's partner is skipped, so a mirrored pair gives one
        // storage. If t1 on the first server names t2 on the second, t1 makes the storage {t1, t2}
        // and t2 is passed over later.
        listed = listed || storage->ContainsTarget(target->GetName());
      }
      if (listed) continue;
      const SharedPtr<Device> device = FirstDevice(*target);
      if (device.Get() == nullptr || !EqualsIgnoringCase(device->GetModuleIdText(), "Duplane")) {
        continue;
      }
      SharedPtr<StorageDescriptor> storage(new StorageDescriptor());
      storage->AddNode(
          SharedPtr<StorageNodeDescriptor>(new StorageNodeDescriptor(node, target, device)));
      const std::string countText = device->GetParameter("ha_partner_nodes_count");
      char* end = nullptr;
      unsigned long count = std::strtoul(countText.c_str(), &end, 0);
      // Text that is not wholly a number, such as "" or "2x", counts as no partners. A leading
      // minus is refused because strtoul accepts "-1" and wraps it to a huge value.
      if (end == countText.c_str() || *end != '\0' || countText.front() == '-') count = 0;
      for (const std::string& partner : PartnerTargets(*device, count)) {
        const SharedPtr<StorageNodeDescriptor> partnerNode = FindStorageNode(partner);
        // A partner that no node shows at the moment is left out, so the storage may list fewer
        // nodes than the device's count.
        if (partnerNode.Get() != nullptr) storage->AddNode(partnerNode);
      }
      storages->push_back(storage);
    }
  }
  return storages;
}

bool Cluster::HasClusteredStorage(const SharedPtr<StorageDescriptor>& storage) const {
  if (storage.Get() == nullptr) return false;
  // The local keeps the newly built list alive during the loop; the vector has no other owner.
  const auto clusteredStorages = GetClusteredStorages();
  for (const SharedPtr<StorageDescriptor>& own : *clusteredStorages) {
    if (own->IsSameStorage(storage)) return true;
  }
  return false;
}

bool Cluster::Save(const xml::XmlElement& owner) const {
  // An invalid element writes nothing and still returns true, so the result does not tell whether
  // a cluster was written.
  if (!owner.IsValid()) return true;
  xml::XmlElement parent = owner;
  xml::XmlElement element = parent.AppendChild(kElementName);
  if (!element.IsValid()) return true;
  element.SetAttribute("name", name_);
  element.SetAttribute("GUID", guid_);
  element.SetAttribute("settingsVersion", std::to_string(settingsVersion_));
  element.CreateNodeText("clusterSync", GetSyncChannelsText(","));
  element.CreateNodeText("clusterHeartbeat", GetHeartbeatChannelsText(","));
  xml::XmlElement nodes = element.AppendChild("clusterNodes");
  if (!nodes.IsValid()) return true;
  for (const SharedPtr<Connection>& node : nodes_) node->Save(nodes);
  return true;
}

bool Cluster::Load(const xml::XmlElement& element) {
  if (!element.IsValid()) return true;
  name_ = element.GetAttribute("name", "");
  guid_ = element.GetAttribute("GUID", "");
  // The old nodes and channels go first, so the cluster ends with what the element holds and not a
  // mixture of both.
  nodes_.clear();
  sync_.clear();
  heartbeat_.clear();
  AddSyncChannels(element.GetChildText("clusterSync", ""), ",");
  AddHeartbeatChannels(element.GetChildText("clusterHeartbeat", ""), ",");
  const xml::XmlElement nodes = element.GetChild("clusterNodes");
  if (nodes.IsValid()) {
    const xml::XmlNodeList list = nodes.GetChildren(Connection::kElementName);
    for (int i = 0; i < list.GetCount(); ++i) {
      SharedPtr<Connection> read(new Connection(false));
      read->Load(list.GetItem(i));
      // Without a host ID the entry can be matched neither with the store nor with the other
      // nodes, so it is dropped.
      if (!read->HasHostID()) continue;
      const SharedPtr<Connection> known = GetConnectionsStorage().FindConnection(read->GetHostID());
      // Preferring the store's object makes the cluster share its connection with the rest of the
      // console. A server repeated in the element is added once.
      if (!ContainsNode(read)) nodes_.push_back(known.Get() != nullptr ? known : read);
    }
  }
  // The version is the file's, whatever the reading above added.
  settingsVersion_ = element.GetAttributeUInt("settingsVersion", 1);
  return true;
}
