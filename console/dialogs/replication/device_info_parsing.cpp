// The replication manager's node model from the server's device information: the local node
// and its partners of a mirrored device's reply, the local node of a device that is not
// mirrored yet from the console's record of it, and the partners' control addresses.
#include <cerrno>
#include <cstdlib>
#include <limits>

#include "console/controller/operations/partners/device_info_document.h"
#include "console/dialogs/replication/partner_control_interfaces.h"
#include "console/dialogs/replication/replication_manager_dialog.h"
#include "console/model/device.h"

namespace {

constexpr char kLocalNodeId[] = "1";

SharedPtr<NodeProperties> PropertiesOf(const DeviceInfoNode& node, const std::string& id) {
  SharedPtr<NodeProperties> properties(new NodeProperties(node.properties.begin(), node.properties.end()));
  (*properties)["node_id"] = id;
  return properties;
}

SharedPtr<NodeChannels> ChannelsOf(const DeviceInfoNode& node) {
  SharedPtr<NodeChannels> channels(new NodeChannels());
  (*channels)["sync_channels"] = SharedPtr<std::vector<channel_info>>(new std::vector<channel_info>(node.syncChannels));
  (*channels)["heartbeat_channels"] =
      SharedPtr<std::vector<channel_info>>(new std::vector<channel_info>(node.heartbeatChannels));
  return channels;
}

// A RAM disk's "size" in MiB, read with the base its text names ("0x" hexadecimal, a leading
// "0" octal), as bytes; 0 for a text that is no number or a size beyond 64 bits.
uint64_t RamDiskBytes(const std::string& size) {
  if (size.empty()) return 0;
  errno = 0;
  char* end = nullptr;
  const unsigned long long mib = std::strtoull(size.c_str(), &end, 0);
  constexpr uint64_t kMiB = 1024 * 1024;
  if (errno != 0 || end == size.c_str() || mib > std::numeric_limits<uint64_t>::max() / kMiB) return 0;
  return mib * kMiB;
}

}  // namespace

bool ReplicationManagerDialog::ParseDeviceInfo(const std::string& reply) {
  return ParseDocument(ReadDeviceInfoDocument(reply), nullptr);
}

bool ReplicationManagerDialog::ParseDocument(const DeviceInfoDocument& document,
                                             const std::optional<PartnerControlInterfaces>* fetched) {
  switch (document.form) {
    case DeviceInfoDocument::Form::kBroken: return false;
    case DeviceInfoDocument::Form::kUnreadable: break;
    case DeviceInfoDocument::Form::kNotMirrored: FillLocalNodeFromDevice(); break;
    case DeviceInfoDocument::Form::kMirrored: {
      nodeId_ = kLocalNodeId;
      nodes_.SetLocalNodeId(nodeId_);
      nodes_.AddNode(nodeId_, PropertiesOf(document.local, nodeId_));
      int next = 2;
      for (const DeviceInfoNode& partner : document.partners) {
        const std::string id = std::to_string(next++);
        nodes_.AddNode(id, PropertiesOf(partner, id));
        nodes_.SetNodeChannels(id, ChannelsOf(partner));
        partnerTargets_[id] = partner.Property("target_name");
      }
      break;
    }
  }
  if (fetched == nullptr) {
    ReadPartnerControlInterfaces();
  } else if (fetched->has_value()) {
    StorePartnerControlInterfaces(**fetched, nodes_);
  }
  return true;
}

void ReplicationManagerDialog::FillLocalNodeFromDevice() {
  nodeId_ = kLocalNodeId;
  nodes_.SetLocalNodeId(nodeId_);
  SharedPtr<NodeProperties> local(new NodeProperties{
      {"node_id", nodeId_}, {"node_priority", "0"}, {"host_name", server_.GetHostName()}, {"node_type", "1"}});
  if (device_.Get() != nullptr) {
    NodeProperties& p = *local;
    if (device_->GetModuleIdText() == "RamDrive") {
      p["device_size"] = std::to_string(RamDiskBytes(device_->GetParameter("size")));
      p["cache_size"] = "0";
      p["cache_mode"] = "none";
      p["cache_block_expiry_period"] = "0";
    } else {
      // The device's own size: "ImageSizeLow" and "ImageSizeHigh", or the "size" in MiB that a
      // service's image-file devices give instead.
      p["device_size"] = std::to_string(device_->GetSize());
      p["cache_size"] = device_->GetParameter("CacheSizeMB");
      p["cache_mode"] = device_->GetParameter("CacheMode");
      p["cache_block_expiry_period"] = device_->GetParameter("CacheBlockExpiryPeriodMS");
    }
    const std::string file = device_->GetParameter("file");
    if (file.find("DefaultHeaderPath") == std::string::npos) p["image_file_path"] = file;
  }
  nodes_.AddNode(nodeId_, local);
}

void ReplicationManagerDialog::ReadPartnerControlInterfaces() {
  if (nodes_.GetNodeCount() < 2) return;
  const std::optional<PartnerControlInterfaces> reported =
      FetchPartnerControlInterfaces(server_, GetDeviceId(), nodes_.GetNodeCount() - 1);
  if (reported) StorePartnerControlInterfaces(*reported, nodes_);
}
