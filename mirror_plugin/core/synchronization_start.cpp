// How a node that is not synchronized asks a synchronized partner, its synchronizer, to bring
// its copy back in line: the checks that no other node is synchronizing it or would have the
// better claim, the type the request is sent with, and whether a type is usable on this node.
// Every check that changes nothing runs before the node is shut down for the request.
#include <cinttypes>
#include <cstdint>
#include <string>
#include <vector>

#include "mirror_plugin/core/device_core.h"
#include "mirror_plugin/core/device_locks.h"
#include "mirror_plugin/core/snapshot_information.h"
#include "mirror_plugin/core/task_objects.h"
#include "mirror_plugin/link/partner_node.h"
#include "mirror_plugin/link/partner_payloads.h"
#include "mirror_plugin/link/sync_scheduler.h"
#include "mirror_plugin/runtime/async_task.h"
#include "mirror_plugin/runtime/function_tracer.h"
#include "mirror_plugin/runtime/service_log.h"
#include "platform/os/error.h"

namespace duplane {
namespace {

constexpr char kSyncStart[] = "CHADevice::SynchronizeCurrentNode";
constexpr char kSyncAvailable[] = "CHADevice::CheckSyncTypeAvailableLocaly";
constexpr uint32_t kPingable = SYNCH_MIRROR | ASYNCH_REPLICA | HEARTBEAT_NODE;
// The refusals of a start that have no system name of their own.
constexpr uint32_t kRivalHasTheClaim = 1201;
constexpr uint32_t kSynchronizedElsewhere = 1242;
constexpr uint32_t kSynchronizerUnfit = 1352;
constexpr uint32_t kBlockingSnapshotTasks =
    kTaskCreateSnapshot | kTaskDeleteSnapshot | kTaskDeleteSnapshotsWithExceptions;

// What the type decision before the shutdown settled: the type to send, or the refusal.
struct SettledRequest {
  uint32_t result = os::kErrorSuccess;
  uint32_t type = HA_SYNC_TYPE_NONE;
  bool snapshot_path = false;  // sent as a snapshot synchronisation from the last synchronous one
};

void LogSnapshotReplacement() {
  LogAlways("%s: Synchronization method HA_SYNC_TYPE_FULL will be changed to "
            "HA_SYNC_TYPE_SNAPSHOT because current node has a storage device with snapshot "
            "support.",
            kSyncStart);
}

// The fast type, or the full one when this copy may hold writes no partner has marked (this node
// stopped uncleanly since it was last synchronised), may have lost what a write-back cache held
// at an unclean stop, or has seen I/O errors; a refusal when the cache cannot be asked.
SettledRequest SettleFastType(CHAStorageDevice& storage, bool correct_shutdown,
                              bool own_writes_unmarked) {
  SettledRequest settled;
  settled.type = HA_SYNCH_TYPE_FAST;
  if (own_writes_unmarked) {
    // Its last writes reached its own storage and maybe no partner, and the marks that would
    // have had them copied back died with the process: a fast run would leave them here alone.
    LogAlways("%s: Synchronization method <HA_SYNCH_TYPE_FAST> will be changed to "
              "<HA_SYNC_TYPE_FULL> because the local node has not been shut down gracefully "
              "since it was last synchronized: the writes it made last may be on no partner.",
              kSyncStart);
    settled.type = HA_SYNC_TYPE_FULL;
    return settled;
  }
  if (!correct_shutdown) {
    const bool write_back = storage.HasCache();
    const uint32_t error = os::ThreadError();
    if (write_back) {
      LogAlways("%s: Synchronization method <HA_SYNCH_TYPE_FAST> will be changed to "
                "<HA_SYNC_TYPE_FULL> because cache mode is write back. The local node has not "
                "been shut gracefully and wasn't active.",
                kSyncStart);
      settled.type = HA_SYNC_TYPE_FULL;
      return settled;
    }
    if (error != os::kErrorNotFound) {
      LogAlways("%s: m_StorageDevice.HasCache() failed!", kSyncStart);
      settled.result = os::kErrorRequestRefused;
      return settled;
    }
  }
  if (storage.IsExistIOError()) {
    LogAlways("%s: Synchronization method HA_SYNCH_TYPE_FAST will be changed to "
              "HA_SYNC_TYPE_FULL because storage IO errors were detected.",
              kSyncStart);
    settled.type = HA_SYNC_TYPE_FULL;
  }
  return settled;
}

// The type the request goes out with, or the refusal of the requested one.
SettledRequest SettleRequestType(CHAStorageDevice& storage, uint32_t requested,
                                        bool replica_involved, bool fresh_unclean_tracker,
                                        bool correct_shutdown, bool own_writes_unmarked) {
  const bool snapshots = storage.GetFeaturesInfo().bIsSnapshotSupported != 0;
  uint32_t type = requested;
  if (replica_involved) {
    type = snapshots ? HA_SYNC_TYPE_FULL_SNAPSHOT : HA_SYNC_TYPE_FULL;
  } else if (fresh_unclean_tracker && !snapshots) {
    type = HA_SYNC_TYPE_FULL;
  }
  SettledRequest settled;
  settled.type = type;
  switch (type) {
    case HA_SYNC_TYPE_FULL:
    case HA_SYNC_TYPE_FULL_HASH:
      if (snapshots) {
        LogSnapshotReplacement();
        settled.snapshot_path = true;
      }
      return settled;
    case HA_SYNCH_TYPE_FAST:
      if (snapshots) {
        LogSnapshotReplacement();
        settled.snapshot_path = true;
        return settled;
      }
      return SettleFastType(storage, correct_shutdown, own_writes_unmarked);
    case HA_SYNC_TYPE_SNAPSHOT:
    case HA_SYNC_TYPE_FULL_SNAPSHOT:
      if (!snapshots) {
        LogAlways("%s: Storage isn't support snapshots!", kSyncStart);
        settled.result = os::kErrorUnsupportedType;
        return settled;
      }
      settled.snapshot_path = type == HA_SYNC_TYPE_SNAPSHOT;
      return settled;
    default:
      LogAlways("%s: Unknown or unsupported synchronization type(%d)!", kSyncStart,
                static_cast<int>(type));
      settled.result = os::kErrorUnsupportedType;
      return settled;
  }
}

// Hands the blocks this node marked for `synchronizer` over to it, to be marked there for this
// node: a write this node made while it was leaving the mirror reached its own storage but not
// the synchronizer's, and a synchronisation of the synchronizer's marks alone would leave it
// here, the two images apart. Adjacent blocks go as one region; the marks stay here too.
uint32_t HandOverOwnMarks(CHAPartnerNode& synchronizer) {
  const std::vector<p_SyncRegion> runs = synchronizer.SyncBitMap().MarkedRuns();
  for (const p_SyncRegion& run : runs) {
    if (const uint32_t sent = synchronizer.SendPartnerSyncBitmapUpdateCommand(
            run.ullRegionStartSectorNumber, run.ulRegionSizeInSectors, true);
        sent != 0) {
      return sent;
    }
  }
  if (!runs.empty()) {
    LogAlways("%s: The %zu regions of blocks this node marked for '%s' are marked there for this "
              "node.",
              kSyncStart, runs.size(), synchronizer.Name());
  }
  return 0;
}

}  // namespace

bool CHADevice::IsReplicator(CHAPartnerNode* partner) {
  if (partner->GetNodeType() != SYNCH_MIRROR) return false;
  // A replica is replicated by the node its header names, else by the primary mirror.
  uint32_t replicator = replica_replicator_;
  if (replicator == UINT32_MAX) replicator = PrimaryMirror();
  if (replicator == UINT32_MAX) {
    for (CHAPartnerNode* mirror : m_PartnerNodes) {
      if (mirror->GetNodeType() == SYNCH_MIRROR && mirror->GetPriority() < replicator) {
        replicator = mirror->GetPriority();
      }
    }
  }
  return partner->GetPriority() == replicator;
}

bool CHADevice::CheckSyncTypeAvailableLocaly(uint32_t type) {
  const bool snapshots = m_StorageDevice.GetFeaturesInfo().bIsSnapshotSupported != 0;
  switch (type) {
    case HA_SYNC_TYPE_FULL:
    case HA_SYNC_TYPE_FULL_HASH:
      return !snapshots;
    case HA_SYNCH_TYPE_FAST: {
      if (snapshots) return false;
      if (!node_correct_shutdown_.load()) {
        const bool write_back = m_StorageDevice.HasCache();
        const uint32_t error = os::ThreadError();
        if (write_back) {
          LogDetail("%s: Synchronization method <HA_SYNCH_TYPE_FAST> isn't available for current "
                    "nodebecause cache mode is write back. The local node has not been shut "
                    "gracefully and wasn't active.",
                    kSyncAvailable);
          return false;
        }
        if (error != os::kErrorNotFound) {
          LogAlways("%s: m_StorageDevice.HasCache() failed!", kSyncAvailable);
          return false;
        }
      }
      if (m_StorageDevice.IsExistIOError()) {
        LogDetail("%s: Synchronization method HA_SYNCH_TYPE_FAST isn't available for current node "
                  "because storage IO errors were detected.",
                  kSyncAvailable);
        return false;
      }
      return true;
    }
    case HA_SYNC_TYPE_SNAPSHOT:
      return snapshots;
    default:
      LogAlways("%s: Synchronization method %u doesn't supported!", kSyncAvailable, type);
      return false;
  }
}

uint32_t CHADevice::SynchronizeCurrentNode(const std::string& synchronizer, uint32_t type,
                                           uint32_t snapshot_id) {
  return SynchronizeCurrentNode(nullptr, synchronizer, type, snapshot_id, false);
}

uint32_t CHADevice::RefuseSizeBeyondSynchronizer(CHAPartnerNode& synchronizer) {
  uint64_t blocks = 0;
  uint32_t block_size = 0;
  if (const uint32_t asked =
          synchronizer.ReadDeviceCapacity(&blocks, &block_size, GetIScsiCmdSendTimeout());
      asked != 0) {
    LogAlways("%s: The size of the device of '%s' could not be read (%u)!", kSyncStart,
              synchronizer.Name(), asked);
    return os::kErrorConnectionInvalid;
  }
  const uint64_t own = capacity_in_blocks() * StorageBlockSize();
  // Whatever the partner answers, the product is compared whole.
  const unsigned __int128 partners = static_cast<unsigned __int128>(blocks) * block_size;
  // A node that serves less than its synchronizer is sent copies past its end, which it refuses,
  // so that it comes back only once a resize asked at it has grown it. One that serves more
  // would come in step at a size its partners do not serve: the copy covers the synchronizer's
  // device alone. It stays out until a resize brings the sizes together.
  if (own <= partners) return os::kErrorSuccess;
  LogAlways("%s: The local device of %" PRIu64 " bytes is larger than the %" PRIu64
            " bytes of '%s': it comes in step only at its partners' size, once a resize asked "
            "at this node has brought them to it.",
            kSyncStart, own, static_cast<uint64_t>(partners), synchronizer.Name());
  return os::kErrorInvalidState;
}

uint32_t CHADevice::RivalRefusesSynchronization(CHAPartnerNode* rival) {
  uint32_t bitmap = 0;
  std::vector<CHAPartnerNode*> pingable;
  GetPartnerNodes(&pingable, kPingable);
  for (CHAPartnerNode* relay : pingable) {
    if (relay == rival) continue;
    if (relay->GetPriority() > 31) {
      LogAlways("%s: EXITing with failure(failed), out of range (p_ulPos = %u can't be more then "
                "%u)!",
                "SetBitUlong", relay->GetPriority(), 31u);
      continue;
    }
    bitmap |= 1u << relay->GetPriority();
  }
  PingReply reply;
  SendHeartbeatPingCmdWithRetransmission(rival, &reply, bitmap, nullptr);
  if (reply.responded == 0) return os::kErrorSuccess;
  LogAlways("%s: Information about responder partner node('%s') was obtained: IsActive = %u, "
            "SyncStatus = %u, SyncCount = %u, HBCount = %u, bIsStorageTaskTimeout = %u, Priority "
            "= %u.",
            kSyncStart, rival->Name(), reply.active, reply.sync_status, reply.sync_partners,
            reply.all_partners, reply.degradation, rival->GetPriority());
  uint32_t own_sync = 0, own_heartbeat = 0;
  GetCountOfAvailablePartners(SYNCH_MIRROR, &own_sync, kPingable, &own_heartbeat, true);
  const uint32_t timeout_ms = GetIScsiCmdSendTimeout() * 1000;
  const bool own_timeout =
      timeout_ms != 0 && m_StorageDevice.IsExistTaskTimeout(timeout_ms - timeout_ms / 10);
  LogAlways("%s: Information about current node: IsActive = %u, SyncStatus = %u, SyncCount = %u, "
            "HBCount = %u, bIsStorageTaskTimeout = %u, Priority = %u.",
            kSyncStart, get_is_node_active() ? 1u : 0u, get_sync_status(), own_sync, own_heartbeat,
            own_timeout ? 1u : 0u, priority_);
  if (reply.active != 0 || reply.sync_status != HA_SYNC_STATUS_NOT_SYNCHRONIZED) {
    LogAlways("%s: Synchronization can't be run, because partner node with invalid sync "
              "connection has next parameters: IsActive = %u, SyncStatus = %u.",
              kSyncStart, reply.active, reply.sync_status);
    LogAlways("%s: Synchronization can't be run because, reason see above!", kSyncStart);
    return kRivalHasTheClaim;
  }
  const bool outranks =
      own_sync > reply.sync_partners ||
      (own_sync == reply.sync_partners &&
       (own_heartbeat > reply.all_partners ||
        (own_heartbeat == reply.all_partners && priority_ <= rival->GetPriority())));
  if (outranks) return os::kErrorSuccess;
  LogAlways("%s: Synchronization can't be run, because partner node has higher priority.",
            kSyncStart);
  LogAlways("%s: Synchronization can't be run because, reason see above!", kSyncStart);
  return kRivalHasTheClaim;
}

uint32_t CHADevice::SynchronizeCurrentNode(CHAPartnerNode* synchronizer, const std::string& target,
                                           uint32_t type, uint32_t snapshot_id,
                                           bool ignore_own_state) {
  FunctionTracer tracer(kSyncStart);
  LogDetail("%s: Params(p_pszPartnerNodeName = 0x%p, p_pszPartnerNodeTargetName = '%s', "
            "p_SyncType = %d, p_bIgnoreOwnSyncState = %u) ENTERed",
            kSyncStart, static_cast<void*>(synchronizer), target.c_str(), static_cast<int>(type),
            ignore_own_state ? 1u : 0u);
  MRSW_Lock_Recursive_Reader_Entrance::Reader_Owner reading(&partner_lock);
  std::vector<CHAPartnerNode*> mirrors, storage_partners;
  GetPartnerNodes(&mirrors, SYNCH_MIRROR);
  GetPartnerNodes(&storage_partners, kNodesWithStorage);
  if ((node_type() & kNodesWithoutStorage) != 0) {
    LogAlways("%s: Synchronization command isn't supported by heartbeat or witness node!", kSyncStart);
    return os::kErrorAccessDenied;
  }
  if (synchronizer == nullptr && !target.empty()) synchronizer = PartnerNamed(target);
  if (const uint32_t task = FindSnapshotTask(kBlockingSnapshotTasks, true); task != 0) {
    LogAlways("%s: Synchronization can't be started, some asycnhronous snapshot operation(type "
              "%u) is in progress!",
              kSyncStart, task);
    return os::kErrorBusy;
  }
  for (CHAPartnerNode* partner : storage_partners) {
    uint32_t synchronizing = 0;
    if (partner->SendGetBoolFlagValueCommand(&synchronizing) == 0 && synchronizing != 0) {
      LogAlways("%s: Partner '%s' node reports that it is synchronizer for current node!", kSyncStart,
                partner->Name());
      return kSynchronizedElsewhere;
    }
  }
  const bool replica = node_type() == ASYNCH_REPLICA;
  if (synchronizer == nullptr) {
    for (CHAPartnerNode* mirror : mirrors) {
      if (replica && !IsReplicator(mirror)) continue;
      if (mirror->IsExistValidConnection(HA_CHANNEL_TYPE_SYNC) &&
          mirror->GetSyncStatus() == HA_SYNC_STATUS_SYNCHRONIZED) {
        synchronizer = mirror;
        break;
      }
    }
    if (synchronizer == nullptr) {
      LogAlways("%s: Partner node(synchronizer) for synchronization not found!", kSyncStart);
      return os::kErrorNotFound;
    }
  }
  uint8_t scsi_status = 0xFF;
  uint8_t sense[18] = {};
  if (m_StorageDevice.SendTestUnitReadyCommand(&scsi_status, sense) != 0 || scsi_status != 0) {
    LogAlways("%s: Storage device is not ready!", kSyncStart);
    return os::kErrorNotReady;
  }
  if (m_StorageDevice.IsReadOnly()) {
    LogAlways("%s: Storage device is read-only!", kSyncStart);
    return os::kErrorWriteProtect;
  }
  CDistributedCriticalSectionScope snapshots(locks_ ? locks_->m_pDistCritSectSnapshots.get()
                                                    : nullptr);
  const uint32_t result = StartSynchronizationFrom(synchronizer, mirrors, type, snapshot_id,
                                                   ignore_own_state);
  LogAlways("%s: Return %d.", kSyncStart, static_cast<int>(result));
  return result;
}

uint32_t CHADevice::StartSynchronizationFrom(CHAPartnerNode* synchronizer,
                                             const std::vector<CHAPartnerNode*>& mirrors,
                                             uint32_t type, uint32_t snapshot_id,
                                             bool ignore_own_state) {
  for (CHAPartnerNode* mirror : mirrors) {
    if (mirror == synchronizer || mirror->IsExistValidConnection(HA_CHANNEL_TYPE_SYNC)) continue;
    if (const uint32_t refused = RivalRefusesSynchronization(mirror); refused != 0) return refused;
  }
  if (!synchronizer->IsExistValidConnection(HA_CHANNEL_TYPE_SYNC)) {
    LogAlways("%s: Not exist valid connection with partner '%s'!", kSyncStart, synchronizer->Name());
    return os::kErrorConnectionInvalid;
  }
  const bool replica = node_type() == ASYNCH_REPLICA;
  switch (const uint32_t status = synchronizer->GetSyncStatus()) {
    case HA_SYNC_STATUS_SYNCHRONIZED:
      break;
    case HA_SYNC_STATUS_SYNCHRONIZING:
      LogAlways("%s: Partner node '%s' already in synchronizing state!", kSyncStart,
                synchronizer->Name());
      return kSynchronizerUnfit;
    case HA_SYNC_STATUS_NOT_SYNCHRONIZED: {
      if (synchronizer->GetNodeType() != SYNCH_MIRROR) break;
      bool mirror_synchronized = false;
      for (CHAPartnerNode* mirror : mirrors) {
        mirror_synchronized |= mirror->GetSyncStatus() == HA_SYNC_STATUS_SYNCHRONIZED;
      }
      // A replica whose mirrors all lost their copies takes the replicator's as it stands.
      if (replica && !mirror_synchronized && synchronizer->SendPartnerRestoreCommand() == 0) break;
      LogAlways("%s: Partner node is not synchronized!", kSyncStart);
      return kSynchronizerUnfit;
    }
    default:
      LogAlways("%s: Partner node '%s' have invalid synchronization status %d!", kSyncStart,
                synchronizer->Name(), static_cast<int>(status));
      return kSynchronizerUnfit;
  }
  switch (const uint32_t own = get_sync_status()) {
    case HA_SYNC_STATUS_SYNCHRONIZED:
      if (ignore_own_state) break;
      LogAlways("%s: Current node already synchronized!", kSyncStart);
      return os::kErrorAlreadyInitialized;
    case HA_SYNC_STATUS_SYNCHRONIZING:
      LogAlways("%s: Synchronization already in progress!", kSyncStart);
      return os::kErrorAlreadyExists;
    case HA_SYNC_STATUS_NOT_SYNCHRONIZED:
      break;
    default:
      LogAlways("%s: Current node have invalid synchronization status %d!", kSyncStart,
                static_cast<int>(own));
      return os::kErrorInvalidState;
  }
  if (const uint32_t larger = RefuseSizeBeyondSynchronizer(*synchronizer); larger != 0) {
    return larger;
  }
  const uint32_t tracking = tracker_state.load();
  const SettledRequest settled = SettleRequestType(
      m_StorageDevice, type, replica || synchronizer->GetNodeType() == ASYNCH_REPLICA,
      (tracking == 1 || tracking == 2) && !get_is_node_was_active() &&
          !node_correct_shutdown_.load(),
      node_correct_shutdown_.load(), own_writes_unmarked_.load());
  if (settled.result != 0) return settled.result;
  LogAlways("%s: Shutdown node before sending synchronization request!", kSyncStart);
  ShutdownCurrentNode(true, true, nullptr, true);
  if (const uint32_t handed = HandOverOwnMarks(*synchronizer); handed != 0) {
    LogAlways("%s: The marks for '%s' could not be handed over (%u)!", kSyncStart,
              synchronizer->Name(), handed);
    return os::kErrorConnectionInvalid;
  }
  uint32_t sent = 0;
  if (settled.snapshot_path) {
    if (const uint32_t aligned = SynchronizeSnapshotList(synchronizer); aligned != 0) {
      LogAlways("%s: EXITing with failure, SynchronizeSnapshotList() failed, error code 0x%x.",
                kSyncStart, aligned);
      return os::kErrorNotReady;
    }
    SnapshotInformation last = NewSnapshotInformation();
    if (const uint32_t read = m_StorageDevice.GetLastSynchronousSnapshotInfo(&last); read != 0) {
      LogAlways("%s: EXITing with failure, m_StorageDevice.GetLastSynchronousSnapshotInfo() "
                "failed, error code 0x%x.",
                kSyncStart, read);
      return os::kErrorNotReady;
    }
    // A snapshot run copies the synchronizer's changes since the snapshot, not what this node
    // wrote alone before an unclean stop: that node asks for the full run instead.
    if (last.sync_id != 0 && !own_writes_unmarked_.load()) {
      sent = synchronizer->SendSynchronizationRequestCommand(HA_SYNC_TYPE_SNAPSHOT, last.sync_id,
                                                             false);
    } else {
      // No synchronous snapshot was taken yet (the scheduler takes one after a gigabyte of
      // changes): a snapshot run has nothing to start from and the synchronizer refuses it, so
      // the node would ask again every few seconds for ever. The synchronizer's change bitmap
      // of this node holds what it missed.
      if (last.sync_id == 0) {
        LogAlways("%s: No synchronous snapshot to synchronize from, the fast synchronization is "
                  "asked instead.",
                  kSyncStart);
      }
      const SettledRequest fast = SettleFastType(m_StorageDevice, node_correct_shutdown_.load(),
                                                 own_writes_unmarked_.load());
      if (fast.result != 0) return fast.result;
      sent = synchronizer->SendSynchronizationRequestCommand(static_cast<uint8_t>(fast.type), 0,
                                                             false);
    }
    if (sent != 0) {
      LogAlways("%s: Sending a synchronization request failed, error state 0x%x!", kSyncStart, sent);
    }
  } else {
    sent = synchronizer->SendSynchronizationRequestCommand(static_cast<uint8_t>(settled.type),
                                                           snapshot_id, false);
    if (sent != 0) {
      LogAlways("%s: Sending of synchronization request failed, error state %d!", kSyncStart,
                static_cast<int>(sent));
    }
  }
  if (sent != 0) {
    return sent == os::kErrorRequestRefused ? os::kErrorRequestRefused
                                            : os::kErrorConnectionInvalid;
  }
  SyncStatusRecord seen;
  if (const uint32_t asked = synchronizer->SendSynchronizationStatusAndProgressRequestCommand(&seen);
      asked != 0) {
    LogAlways("%s: EXITing with failure, SendSynchronizationStatusAndProgressRequestCommand() "
              "failed with error 0x%x.",
              kSyncStart, asked);
    return os::kErrorRequestRefused;
  }
  if (seen.status != HA_SYNC_STATUS_SYNCHRONIZING) {
    LogAlways("%s: EXITing with failure, incorrect synchronization status(%u) for current node on "
              "the partner side!",
              kSyncStart, seen.status);
    return os::kErrorRequestRefused;
  }
  CSyncScheduler& scheduler = CSyncScheduler::Instance();
  if (scheduler.IsRequestInQueue(this)) scheduler.RemoveRequestFromQueue(this);
  return os::kErrorSuccess;
}

}  // namespace duplane
