// The rules that decide which of a mirrored device's administrative actions a node may offer,
// from facts its device gathers. Pure functions: safe from any thread.
#include "mirror_plugin/core/available_action_rules.h"

#include <initializer_list>

#include "mirror_plugin/core/ha_enumerations.h"

namespace duplane {
namespace {

// Starts the list with each action available, then narrows it by refusals. An inactive, unattached
// or removed node has the whole list refused with one reason, and nothing else is looked at.
// Otherwise each rule puts its conditions in order of priority, and the first one that holds
// supplies the message key and text. For some actions the storage's own list is read after the
// node's rules, and it can only take an action away. A refused record is not offered again by a
// later rule, so the order of checks and calls decides which reason the user sees.
constexpr char kActionsSource[] = "Duplane";

// Holds pointers to string literals, so a copy inside a Check is cheap and stays valid.
struct Reason {
  const char* key;
  const char* text;
};

constexpr Reason kInactive = {"IDS_COMMON_ACTION_RESPONSE_DEVICE_IS_INACTIVE",
                              "Operation is not available for an inactive device."};
constexpr Reason kUnattached = {"IDS_COMMON_ACTION_RESPONSE_DEVICE_IS_UNATTACHED",
                                "Operation is not available for an unattached device."};
constexpr Reason kRemoved = {
    "IDS_HA_ACTION_RESPONSE_CURRENT_HA_NODE_REMOVED",
    "Operation is not available for node which removed from the partners list."};
constexpr Reason kNoStorage = {
    "IDS_HA_ACTION_RESPONSE_NODE_HASNOT_UNDERLYING_STORAGE",
    "Action is not available because current HA node has not an underlying storage."};
// This reason and the next share a key and differ only in their English text: this one goes to
// SnapshotManager, the other to the create, delete and mount actions. Merging them would change
// the text that one group returns.
constexpr Reason kNoSnapshotsA = {"IDS_COMMON_ACTION_RESPONSE_DEVICE_SNAPSHOT_NOT_SUPPORTED",
                                  "Current device do not support snapshots."};
constexpr Reason kNoSnapshotsB = {"IDS_COMMON_ACTION_RESPONSE_DEVICE_SNAPSHOT_NOT_SUPPORTED",
                                  "Current device does not support snapshots."};
constexpr Reason kNoDefragmentation = {
    "IDS_HA_ACTION_RESPONSE_DEFRAGMENTATION_NOT_SUPPORTED_BY_UNDERLYING_STORAGE",
    "Defragmentation is not supported by underlying storage."};
constexpr Reason kNoAddLun = {"IDS_HA_ACTION_RESPONSE_ADD_LUN_NOT_SUPPORTED_BY_UNDERLYING_STORAGE",
                              "Adding a LUN is not supported by underlying storage."};
constexpr Reason kAsyncNode = {"IDS_HA_ACTION_RESPONSE_NOT_AVAILABLE_FOR_ASYNC_REPLICA",
                               "Action is not available for asynchronous replication node."};
constexpr Reason kVersions = {"IDS_HA_ACTION_RESPONSE_NODES_VERSIONS_DIFFERENT",
                              "Action is not available, nodes have different versions!"};
constexpr Reason kUnsynchronized = {"IDS_HA_ACTION_RESPONSE_NOT_AVAILABLE_FOR_UNSYNCHRONIZED_NODE",
                                    "Action is not available for unsynchronized node."};
constexpr Reason kSynchronizing = {"IDS_HA_ACTION_RESPONSE_NOT_AVAILABLE_WHILE_SYNCHRONIZATION",
                                   "Action is not available while synchronization."};
constexpr Reason kSyncMirrorOnly = {"IDS_HA_ACTION_RESPONSE_AVAILABLE_ONLY_FOR_SYNC_MIRROR",
                                    "Action is available only for a synchronous replication node."};
constexpr Reason kAllSynchronizedOnly = {
    "IDS_HA_ACTION_RESPONSE_AVAILABLE_ONLY_FOR_ALL_SYNCHRONIZED_NODES",
    "Action is available only if all nodes are in a synchronized state."};
constexpr Reason kHasAsyncReplica = {
    "IDS_HA_ACTION_RESPONSE_UNAVAILABLE_FOR_DEVICE_WITH_ASYNC_REPLICA",
    "Action is not available for device that has asynchronous replication node."};
constexpr Reason kNoExtend = {"IDS_HA_ACTION_RESPONSE_EXTEND_NOT_SUPPORTED_BY_UNDERLYING_STORAGE",
                              "Extend command is not supported by underlying storage."};
constexpr Reason kWitness = {"IDS_HA_ACTION_RESPONSE_UNAVAILABLE_FOR_WITNESS_NODE",
                             "Action is not available for witness node."};
constexpr Reason kHeartbeat = {"IDS_HA_ACTION_RESPONSE_UNAVAILABLE_FOR_HEARTBEAT_NODE",
                               "Action is not available for heartbeat node."};
constexpr Reason kAlreadySynchronized = {"IDS_HA_ACTION_RESPONSE_NODE_IS_ALREADY_SYNCHRONIZED",
                                         "Node is already in synchronized state."};
constexpr Reason kPartnerSynchronized = {
    "IDS_HA_ACTION_RESPONSE_RESTORE_NOT_AVAILABLE_BECAUSE_PARTNER_NODE_IS_SYNCHRONIZED",
    "We can't restore current node because some partner is in synchronized state."};

// The returned list keeps this order. A name that the rules look up must stand here, because the
// lookup's result is dereferenced without a test for the end. ReplicationManager, AuthChapChange
// and ChangePartnerInterfaces have no rule of their own, so only the blanket refusal touches them.
constexpr const char* kActionNames[] = {"ReplicationManager",
                                        "SnapshotManager",
                                        "Defragmentation",
                                        "AddLun",
                                        "AuthChapChange",
                                        "SetDelayForSynchronization",
                                        "AddPartner",
                                        "RemovePartner",
                                        "ExtendDevSize",
                                        "ReserveDevSize",
                                        "ChangePartnerInterfaces",
                                        "SetAutoSyncPriority",
                                        "KestrinMountAll",
                                        "CreateSnapshot",
                                        "DeleteSnapshot",
                                        "MountSnapshot",
                                        "SynchronizeNode",
                                        "RestoreNode"};

// One condition of a rule and the reason it gives.
struct Check {
  // True means refuse. The value is computed when the list is built, before Apply runs, so a check
  // placed after a holding one is still evaluated and must not depend on the earlier one being
  // false.
  bool holds;
  Reason reason;
};

// Overwrites the previous reason without asking whether the record was already refused; Apply and
// ApplyStorageRecord make that test before they call it. The name is left alone.
void Refuse(ActionRecord& record, const Reason& reason) {
  record.available = false;
  record.error_source = kActionsSource;
  record.error_message_key = reason.key;
  record.error_string = reason.text;
}

// Refuses `record`, while it is still available, with the first check that holds.
void Apply(ActionRecord& record, std::initializer_list<Check> checks) {
  // Keeps the first reason when several rules are applied to one record.
  if (!record.available) return;
  for (const Check& check : checks) {
    if (check.holds) {
      Refuse(record, check.reason);
      return;
    }
  }
}

// The storage's own record of an action it must support: missing gives `missing`, unavailable
// replaces this one with the storage's whole record.
void ApplyStorageRecord(ActionRecord& record, std::vector<ActionRecord>& storage_list,
                        const Reason* missing) {
  // An action the node's own rules refused keeps that reason, whatever the storage says.
  if (!record.available) return;
  const auto found = FindAction(storage_list, record.name);
  // With an empty storage list, Defragmentation and AddLun are refused as unsupported, while
  // SnapshotManager, which passes a null `missing`, stays available.
  if (found == storage_list.end()) {
    if (missing != nullptr) Refuse(record, *missing);
    return;
  }
  if (!found->available) {
    // Copying the whole record carries the storage's error source, key and text to the caller in
    // place of this node's.
    record = *found;
    record.available = false;
  }
}

}  // namespace

std::vector<ActionRecord> DecideAvailableActions(const ActionFacts& f,
                                                 std::vector<ActionRecord> storage_list) {
  std::vector<ActionRecord> out;
  const uint32_t s = f.sync_status;
  const uint32_t t = f.node_type;
  // These two node types count as having no storage whatever the storage list contains.
  const bool no_storage = t == HEARTBEAT_NODE || t == WITNESS_NODE;
  const bool no_snapshots = !f.snapshot_supported;
  // A node that is still synchronizing counts as unsynchronized too. Where `unsynced` stands
  // before `syncing`, such a node gets the unsynchronized reason, and the synchronizing one
  // appears when this node is synchronized but a partner is not done.
  const bool unsynchronized = s != HA_SYNC_STATUS_SYNCHRONIZED;

  for (const char* name : kActionNames) {
    ActionRecord record;
    record.name = name;
    record.available = true;
    record.error_source = kActionsSource;
    out.push_back(std::move(record));
  }
  // The order matters when several hold: a device both inactive and unattached is reported as
  // inactive.
  const Reason* blanket = !f.active        ? &kInactive
                          : !f.attached    ? &kUnattached
                          : f.node_removed ? &kRemoved
                                           : nullptr;
  if (blanket != nullptr) {
    for (ActionRecord& record : out) Refuse(record, *blanket);
    return out;
  }
  // The reference points into `out`, so it stays valid only because nothing is added to the list
  // after the loop above.
  const auto action = [&](const char* name) -> ActionRecord& { return *FindAction(out, name); };
  const Check witness{t == WITNESS_NODE, kWitness}, heartbeat{t == HEARTBEAT_NODE, kHeartbeat};
  const Check storage{no_storage, kNoStorage}, versions{f.versions_differ, kVersions};
  const Check unsynced{unsynchronized, kUnsynchronized};
  const Check syncing{f.synchronizing, kSynchronizing};

  // The node's checks come before the storage's record, so a witness node reports its missing
  // storage, not the storage's message.
  Apply(action("SnapshotManager"), {storage, {no_snapshots, kNoSnapshotsA}});
  ApplyStorageRecord(action("SnapshotManager"), storage_list, nullptr);
  Apply(action("Defragmentation"), {storage});
  ApplyStorageRecord(action("Defragmentation"), storage_list, &kNoDefragmentation);
  Apply(action("AddLun"), {storage});
  ApplyStorageRecord(action("AddLun"), storage_list, &kNoAddLun);
  // Creating is refused on an asynchronous replica, while deleting and mounting have no such
  // check.
  Apply(action("CreateSnapshot"), {storage,
                                   {t == ASYNCH_REPLICA, kAsyncNode},
                                   {no_snapshots, kNoSnapshotsB},
                                   versions,
                                   unsynced,
                                   syncing});
  Apply(action("DeleteSnapshot"),
        {storage, {no_snapshots, kNoSnapshotsB}, versions, unsynced, syncing});
  // Mounting asks neither for equal versions nor for a synchronized node.
  Apply(action("MountSnapshot"), {storage, {no_snapshots, kNoSnapshotsB}});
  // Requiring a synchronous mirror already shuts out witness, heartbeat and asynchronous nodes, so
  // they need no checks of their own.
  Apply(action("KestrinMountAll"), {{t != SYNCH_MIRROR, kSyncMirrorOnly},
                                    unsynced,
                                    {!f.all_synchronized, kAllSynchronizedOnly},
                                    versions});
  Apply(action("SetAutoSyncPriority"), {{t != SYNCH_MIRROR, kSyncMirrorOnly}});
  for (const char* name : {"ReserveDevSize", "ExtendDevSize"}) {
    // The node's own state comes before that of the whole group: an unsynchronized node is named
    // as such, and the all-nodes reason is left for a synchronized node with a lagging partner.
    Apply(action(name), {storage,
                         {f.has_async_replica, kHasAsyncReplica},
                         {!f.extend_supported, kNoExtend},
                         unsynced,
                         {!f.all_synchronized, kAllSynchronizedOnly},
                         versions});
  }
  // No synchronization check here, so partners can be added or removed while the node is
  // unsynchronized.
  for (const char* name : {"AddPartner", "RemovePartner"}) {
    Apply(action(name), {witness, heartbeat, versions});
  }
  Apply(action("SetDelayForSynchronization"),
        {witness, heartbeat, {t == ASYNCH_REPLICA, kAsyncNode}, versions});
  const Check synchronized{s == HA_SYNC_STATUS_SYNCHRONIZED, kAlreadySynchronized};
  Apply(action("SynchronizeNode"), {witness, heartbeat, synchronized});
  // `some_synchronized` also counts this node, but `synchronized` has caught that case earlier, so
  // the last reason is reached only on account of a partner.
  Apply(action("RestoreNode"),
        {witness, heartbeat, synchronized, syncing, {f.some_synchronized, kPartnerSynchronized}});
  return out;
}

}  // namespace duplane
