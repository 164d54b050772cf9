// The records the mirrored device core fills for the plug-in's entry points and control
// requests: the device information, the snapshot list, the network interfaces of the nodes and
// a CHAP record. Plain values owned by their holder. The CHAP fields are secrets: whoever holds
// a record never logs them.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace duplane {

inline constexpr size_t kCredentialLength = 260;

struct ChannelInformation {
  std::string address;
  uint32_t port = 0;
  uint32_t priority = 0;
  uint32_t valid = 0;  // 1 while the channel's connection to the partner is valid
};

struct PartnerInformation {
  std::string target_name;
  std::string host_name;  // empty when the partner did not answer
  uint32_t priority = 0;
  int32_t type = 1;
  std::string storage_device_type;
  std::vector<ChannelInformation> sync_channels;
  std::vector<ChannelInformation> heartbeat_channels;
  uint32_t sync_valid_connection = 0;
  uint32_t heartbeat_valid_connection = 0;
  uint32_t sync_status = 0;
  uint32_t sync_percent = 0;
  uint32_t sync_type = 0;
  uint32_t sync_elapsed_time = 0;
  uint32_t sync_estimated_time = 0;
  bool tracker_frozen = false;
  std::string tracker_snapshots_storage;
  uint64_t tracker_mount_time = 0;
  std::string tracker_mount_snapshot;
  uint32_t auth_chap_type = 0;  // 0 none, 1 CHAP, 2 mutual CHAP
  std::string auth_chap_login;
  std::string auth_chap_password;  // starred (os::StarredSecret), never the secret
  std::string auth_mutual_chap_name;
  std::string auth_mutual_chap_secret;  // starred
};

// What one node reports of the device; its texts are cut to the widths the console shows
// (device_information.cpp).
struct DeviceInformation {
  std::string target_name;
  std::string host_name;
  std::string serial_id;
  uint32_t sync_status = 0;
  uint32_t sync_percent = 0;
  uint32_t sync_type = 0;
  uint32_t sync_elapsed_time = 0;
  uint32_t sync_estimated_time = 0;
  uint32_t priority = 0;
  bool node_removed_from_partners = false;
  bool storage_extend_supported = false;
  bool storage_snapshot_supported = false;
  bool storage_device_ready = false;
  bool storage_device_readonly = false;
  bool smis_hidden = false;
  bool autosync_enabled = false;
  uint32_t wait_on_autosync = 0;
  uint32_t auto_sync_priority = 0;
  uint32_t sync_delay = 0;
  uint32_t sync_traffic_share = 0;
  uint32_t alua_group_node_state = 0;
  bool tracker = false;
  bool tracker_frozen = false;
  std::string tracker_snapshots_storage;
  uint64_t tracker_mount_time = 0;
  std::string tracker_mount_snapshot;
  int32_t tracker_status = -1;  // -1 not determined, 4 no replicator partner
  uint32_t tracker_pending = 0;
  uint64_t tracker_replicated = 0;
  uint64_t tracker_replicating = 0;
  uint64_t tracker_scheduled = 0;
  int32_t node_type = 1;
  uint64_t image_size = 0;
  uint32_t sector_size = 512;
  uint32_t physical_sector_size = 512;
  uint32_t cache_mode = 0;  // 1 write-back, 3 write-through
  int32_t cache_size_mb = 0;
  int32_t cache_block_expiry_ms = 0;
  uint32_t failover_config_type = 0;
  std::vector<PartnerInformation> partners;
};

// One snapshot of the device's list.
struct SnapshotRecord {
  uint32_t id = 0;
  std::string name;
  std::string description;
  std::string date;  // decimal seconds since 1970
  uint32_t flags = 0;
  uint32_t location = 0;  // bit p: the node of priority p holds it
  uint32_t last_error = 0;
  int32_t state = 0;
  int32_t type = 0;
  uint8_t progress = 0xFF;  // 0xFF: none
};

// One network interface of a node.
struct InterfaceRecord {
  std::array<uint8_t, 4> address{};
  std::array<uint8_t, 4> net_mask{};
  std::array<uint8_t, 4> dns{};
  std::array<uint8_t, 4> gateway{};
  std::array<uint8_t, 4> dhcp{};
  uint8_t flag = 0;
  uint32_t port = 0;
  uint64_t speed = 0;
  uint32_t mtu = 0;
  uint32_t last = 0;
};

// The interfaces of one node, with the level of detail its answer carries (1 to 3).
struct NodeInterfaces {
  uint32_t level = 1;  // a new list: the first level, no names, no interfaces
  std::string host_name;
  std::string target_name;
  std::vector<InterfaceRecord> interfaces;
};

// The local node's interfaces and those of every partner.
struct InterfaceInformation {
  NodeInterfaces own;
  std::vector<NodeInterfaces> partners;
};

struct ChapRecord {
  uint32_t type = 0;
  char login[kCredentialLength] = {};
  char password[kCredentialLength] = {};
  char mutual_name[kCredentialLength] = {};
  char mutual_secret[kCredentialLength] = {};
};

}  // namespace duplane
