// The mirrored device's enumerations. Their values travel in the device header and in partner
// commands, so they are fixed.
#pragma once

#include <cstdint>

namespace duplane {

// The device's role on this node, and the node type of each partner. Single bits: a partner
// list is filtered by a mask of them (CHADevice::GetPartnerNodes).
enum HANodeType : uint32_t {
  SYNCH_MIRROR = 1,    // holds data, takes client I/O, takes part in failover
  ASYNCH_REPLICA = 2,  // holds data, never reports itself synchronized
  HEARTBEAT_NODE = 4,  // no storage, no client sessions
  WITNESS_NODE = 8,    // witness for node-majority failover: no storage, no client sessions
};

// Masks of node types.
inline constexpr uint32_t kNodesSynchronous = SYNCH_MIRROR;
inline constexpr uint32_t kNodesAsynchronous = ASYNCH_REPLICA;
inline constexpr uint32_t kNodesWithStorage = SYNCH_MIRROR | ASYNCH_REPLICA;
inline constexpr uint32_t kNodesWithoutStorage = HEARTBEAT_NODE | WITNESS_NODE;
inline constexpr uint32_t kNodesAll = 0xFFFFFFFFu;

// Whether a node of `type` holds a copy of the data.
inline bool HasStorage(uint32_t type) { return (type & kNodesWithoutStorage) == 0; }

enum HASyncStatus : uint32_t {
  HA_SYNC_STATUS_SYNCHRONIZED = 1,
  HA_SYNC_STATUS_SYNCHRONIZING = 2,
  HA_SYNC_STATUS_NOT_SYNCHRONIZED = 3,
};

enum HASyncType : uint32_t {
  HA_SYNC_TYPE_NONE = 0,  // a new device: no synchronisation yet
  HA_SYNC_TYPE_FULL = 1,
  HA_SYNCH_TYPE_FAST = 2,
  HA_SYNC_TYPE_CLEAR = 3,
  HA_SYNC_TYPE_AS_IS = 4,
  HA_SYNC_TYPE_SNAPSHOT = 5,
  HA_SYNC_TYPE_FULL_SNAPSHOT = 6,
  HA_SYNC_TYPE_FULL_HASH = 7,
};

// Whether an initial synchronisation of `type` can be asked for: every type but the fast one.
constexpr bool IsInitialSynchronizationType(uint32_t type) {
  return type == HA_SYNC_TYPE_FULL || (type >= HA_SYNC_TYPE_CLEAR && type <= HA_SYNC_TYPE_FULL_HASH);
}

// The text the partner-synchronisation-started event carries for `type`; "Unknown" for a value
// outside the table.
const char* SyncTypeDisplayName(uint32_t type);

enum HAFailoverConfType : uint32_t {
  HA_FAILOVER_HEARTBEAT = 0,
  HA_FAILOVER_NODE_MAJORITY = 1,
};

enum HANodeShutdownType : uint32_t {
  NODE_SHUTDOWN_CLOSE_CONNECTIONS = 0,  // "close_clients_conn", the default
  NODE_SHUTDOWN_ALUA = 1,               // "alua_unavalable_state"
};

enum HATransportType : uint32_t {
  HA_TRANSPORT_MSINITIATOR = 2,  // "msinitiator", the default
  HA_TRANSPORT_INTERNAL = 3,     // "internal"
};

}  // namespace duplane
