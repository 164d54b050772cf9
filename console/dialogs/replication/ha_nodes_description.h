#pragma once

#include <map>
#include <string>
#include <vector>

#include "console/controller/operations/partners/device_info_document.h"
#include "foundation/memory/shared_ptr.h"

// One synchronisation or heartbeat channel of a partner node as the device information lists
// it (the attributes "ip", "port" and "valid").
using channel_info = DeviceInfoChannel;

// Node ids are decimal texts; they order by their numbers, so partners "2" to "10" list in turn.
struct NodeIdOrder {
  bool operator()(const std::string& a, const std::string& b) const {
    return a.size() != b.size() ? a.size() < b.size() : a < b;
  }
};

// The partner table: partner node id to its target name, partners only.
using PartnerTargets = std::map<std::string, std::string, NodeIdOrder>;

// The text properties of one node, by the keys the server sends.
using NodeProperties = std::map<std::string, std::string>;
// The channels of one node by kind ("sync_channels", "heartbeat_channels").
using NodeChannels = std::map<std::string, SharedPtr<std::vector<channel_info>>>;

// The replication manager's picture of one mirrored device: for each node ("1" the node of the
// server the manager was opened for, "2" upwards its partners) a map of the texts the server
// sent, and for each partner its channels. It holds texts only and never converts or checks one
// when it stores it; it neither logs nor saves anything (the partners' CHAP settings are in it).
// Getters hand out the stored maps themselves: a change to one is a change to the model. Keys
// compare exactly. No lock: the manager's user-interface thread fills and reads it.
class HANodesDescription {
 public:
  virtual ~HANodesDescription() = default;

  // A model of its own with the same local node id, nodes and channels: a change to either no
  // longer reaches the other.
  HANodesDescription Copy() const;

  const std::string& GetLocalNodeId() const { return localNodeId_; }
  void SetLocalNodeId(const std::string& id) { localNodeId_ = id; }

  // Stores the map (the channel map) under the id, replacing an earlier one.
  void AddNode(const std::string& id, const SharedPtr<NodeProperties>& properties);
  void SetNodeChannels(const std::string& id, const SharedPtr<NodeChannels>& channels);
  // The node's map; empty for an unknown id (nothing is created).
  SharedPtr<NodeProperties> GetNodeProperties(const std::string& id) const;
  // The property's text; empty for an unknown id or key.
  std::string GetNodeProperty(const std::string& id, const std::string& key) const;
  // Sets the key in the node's map; nothing for an unknown id.
  void SetNodeProperty(const std::string& id, const std::string& key, const std::string& value);
  void SetHostName(const std::string& id, const std::string& host) { SetNodeProperty(id, "host_name", host); }
  // The node's channels of `kind`; empty when it has no channel map or none of that kind.
  SharedPtr<std::vector<channel_info>> GetNodeChannels(const std::string& id, const std::string& kind) const;
  // Forgets every node and channel; the local node id stays.
  void Clear();
  // The number of nodes held.
  size_t GetNodeCount() const { return nodes_.size(); }

  // Typed getters by node id.
  std::string GetHostName(const std::string& id) const { return GetNodeProperty(id, "host_name"); }
  std::string GetTargetName(const std::string& id) const { return GetNodeProperty(id, "target_name"); }
  std::string GetNodeType(const std::string& id) const { return GetNodeProperty(id, "node_type"); }
  std::string GetNodePriority(const std::string& id) const { return GetNodeProperty(id, "node_priority"); }
  std::string GetSyncStatus(const std::string& id) const { return GetNodeProperty(id, "sync_status"); }
  std::string GetSyncPercent(const std::string& id) const { return GetNodeProperty(id, "sync_percent"); }
  std::string GetSyncType(const std::string& id) const { return GetNodeProperty(id, "sync_type"); }
  std::string GetSyncElapsedTime(const std::string& id) const { return GetNodeProperty(id, "sync_elapsed_time"); }
  std::string GetSyncEstimatedTime(const std::string& id) const { return GetNodeProperty(id, "sync_estimated_time"); }
  std::string GetIsExistSyncValidConnection(const std::string& id) const {
    return GetNodeProperty(id, "is_exist_sync_valid_connection");
  }
  std::string GetIsExistHeartbeatValidConnection(const std::string& id) const {
    return GetNodeProperty(id, "is_exist_heartbeat_valid_connection");
  }
  std::string GetAuthChapType(const std::string& id) const { return GetNodeProperty(id, "auth_chap_type"); }
  std::string GetAuthChapLogin(const std::string& id) const { return GetNodeProperty(id, "auth_chap_login"); }
  std::string GetAuthChapPassword(const std::string& id) const { return GetNodeProperty(id, "auth_chap_password"); }
  std::string GetAuthMutualChapName(const std::string& id) const { return GetNodeProperty(id, "auth_mutual_chap_name"); }
  std::string GetAuthMutualChapSecret(const std::string& id) const {
    return GetNodeProperty(id, "auth_mutual_chap_secret");
  }
  std::string GetControlPort(const std::string& id) const { return GetNodeProperty(id, "control_port"); }
  std::string GetControlInterfaces(const std::string& id) const { return GetNodeProperty(id, "control_interfaces"); }
  std::string GetStorageDeviceType(const std::string& id) const { return GetNodeProperty(id, "storage_device_type"); }
  std::string GetStorageDeviceName(const std::string& id) const { return GetNodeProperty(id, "storage_device_name"); }
  std::string GetTrackerSnapshotsStorage(const std::string& id) const {
    return GetNodeProperty(id, "tracker_snapshots_storage");
  }
  std::string GetJournalStorages(const std::string& id) const { return GetNodeProperty(id, "journal_storages"); }

  // Typed getters of the local node.
  std::string GetSerialId() const { return Local("serial_id"); }
  std::string GetImagePath() const { return Local("image_file_path"); }
  std::string GetDeviceSize() const { return Local("device_size"); }
  std::string GetCacheMode() const { return Local("cache_mode"); }
  std::string GetCacheSize() const { return Local("cache_size"); }
  std::string GetCacheBlockExpiryPeriod() const { return Local("cache_block_expiry_period"); }
  std::string GetAluaGroupNodeState() const { return Local("alua_group_node_state"); }
  std::string GetSyncDelay() const { return Local("sync_delay"); }
  std::string GetAutoSyncPriority() const { return Local("auto_sync_priority"); }
  std::string GetIsWaitOnAutosync() const { return Local("is_wait_on_autosync"); }
  std::string GetIsAutosyncEnabled() const { return Local("is_autosync_enabled"); }
  std::string GetIsSMISHidden() const { return Local("is_SMISHidden"); }
  std::string GetIsStorageSnapshotSupported() const { return Local("is_storage_snapshot_supported"); }
  std::string GetIsStorageExtendSupported() const { return Local("is_storage_extend_supported"); }
  std::string GetIsNodeRemovedFromPartners() const { return Local("is_node_removed_from_partners"); }

 private:
  std::string Local(const char* key) const { return GetNodeProperty(localNodeId_, key); }

  std::string localNodeId_;
  std::map<std::string, SharedPtr<NodeProperties>, NodeIdOrder> nodes_;
  std::map<std::string, SharedPtr<NodeChannels>, NodeIdOrder> channels_;
};

// The kind of a node's underlying storage when the node names none itself, from its storage
// device's name: "Vorlanset", "lsfs" or "RamDrive" when the name holds that word in any case
// (looked for in that order), else the empty text and the console log line "ReplicationManager:
// Failed to detect storage type!". Any thread.
std::string DetectStorageType(const std::string& storageDeviceName);
