/*
 * Looks up a node's texts and channels by node id in two separate maps, so an id can stand in one
 * and be missing from the other. The property reads and writes go through one lookup that returns
 * the stored pointer, so a write shows in the map the caller first handed in. Copy ends that
 * sharing by rebuilding each level.
 */
#include "console/dialogs/replication/ha_nodes_description.h"

#include "console/services/log_manager.h"
#include "foundation/values/text_compare.h"

HANodesDescription HANodesDescription::Copy() const {
  HANodesDescription copy;
  copy.localNodeId_ = localNodeId_;
  for (const auto& [id, properties] : nodes_) {
    copy.nodes_[id] = properties.Get() != nullptr ? SharedPtr<NodeProperties>(new NodeProperties(*properties))
                                                  : SharedPtr<NodeProperties>();
  }
  for (const auto& [id, channels] : channels_) {
    // A null channel map keeps its id in the copy, with a null pointer, and is not dereferenced.
    if (channels.Get() == nullptr) {
      copy.channels_[id] = {};
      continue;
    }
    // Copying the outer pointer alone would leave both models sharing the channel lists, so the
    // map and its vectors are made anew.
    SharedPtr<NodeChannels> kinds(new NodeChannels());
    for (const auto& [kind, list] : *channels) {
      (*kinds)[kind] = list.Get() != nullptr ? SharedPtr<std::vector<channel_info>>(new std::vector<channel_info>(*list))
                                             : SharedPtr<std::vector<channel_info>>();
    }
    copy.channels_[id] = kinds;
  }
  return copy;
}

void HANodesDescription::AddNode(const std::string& id, const SharedPtr<NodeProperties>& properties) {
  // A null pointer is stored too: GetNodeCount counts that node, though its properties read as
  // empty.
  nodes_[id] = properties;
}

void HANodesDescription::SetNodeChannels(const std::string& id, const SharedPtr<NodeChannels>& channels) {
  channels_[id] = channels;
}

SharedPtr<NodeProperties> HANodesDescription::GetNodeProperties(const std::string& id) const {
  const auto found = nodes_.find(id);
  return found == nodes_.end() ? SharedPtr<NodeProperties>() : found->second;
}

std::string HANodesDescription::GetNodeProperty(const std::string& id, const std::string& key) const {
  const SharedPtr<NodeProperties> properties = GetNodeProperties(id);
  if (properties.Get() == nullptr) return {};
  const auto found = properties->find(key);
  return found == properties->end() ? std::string() : found->second;
}

void HANodesDescription::SetNodeProperty(const std::string& id, const std::string& key, const std::string& value) {
  const SharedPtr<NodeProperties> properties = GetNodeProperties(id);
  // A key the node lacks is added.
  if (properties.Get() != nullptr) (*properties)[key] = value;
}

SharedPtr<std::vector<channel_info>> HANodesDescription::GetNodeChannels(const std::string& id,
                                                                         const std::string& kind) const {
  const auto node = channels_.find(id);
  if (node == channels_.end() || node->second.Get() == nullptr) return {};
  const auto found = node->second->find(kind);
  return found == node->second->end() ? SharedPtr<std::vector<channel_info>>() : found->second;
}

void HANodesDescription::Clear() {
  nodes_.clear();
  channels_.clear();
}

std::string DetectStorageType(const std::string& storageDeviceName) {
  // The result has the list's spelling, not the name's: "RAMDRIVE0" gives "RamDrive", and
  // "ramdrive-lsfs" gives "lsfs", which is tried earlier.
  for (const char* kind : {"Vorlanset", "lsfs", "RamDrive"}) {
    if (LowerCaseAscii(storageDeviceName).find(LowerCaseAscii(kind)) != std::string::npos) return kind;
  }
  GetLogManager().LogError(0, "%s", "ReplicationManager: Failed to detect storage type!");
  return {};
}
