// The decision of which administrative actions a node of a mirrored device may offer now: the
// 18 actions in their fixed order, each available or refused with the reason of the first rule
// that holds ("Duplane" as the error source), or replaced by the underlying storage's own record
// where the storage refuses an action of its own. Pure: safe from any thread.
#pragma once

#include <cstdint>
#include <vector>

#include "mirror_plugin/runtime/available_actions.h"

namespace duplane {

// What the rules read of the node, its partners and its storage.
struct ActionFacts {
  bool active = false;        // the service has the device active
  bool attached = false;      // the service has the device on a target
  bool node_removed = false;  // a partner told this node it was abandoned
  bool snapshot_supported = false;
  bool extend_supported = false;   // the storage here and on every partner can grow
  uint32_t sync_status = 3;        // the node's own
  uint32_t node_type = 1;          // the node's own
  bool versions_differ = false;    // a connected partner speaks another protocol version
  bool all_synchronized = false;   // this node and every synchronous partner are synchronized
  bool synchronizing = false;      // this node or a synchronous partner is synchronizing
  bool some_synchronized = false;  // this node or a synchronous partner is synchronized
  bool has_async_replica = false;  // this node or a partner is an asynchronous replica
};

// The 18 action records; `storage_list` is the underlying storage's own list (empty when it
// could not be had: the actions it must support then count as unsupported).
std::vector<ActionRecord> DecideAvailableActions(const ActionFacts& facts,
                                                 std::vector<ActionRecord> storage_list);

}  // namespace duplane
