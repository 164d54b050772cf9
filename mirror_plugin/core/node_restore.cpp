// How this node leaves service and comes back. A shutdown marks the node's copy stale, turns
// its clients away and tells the partners; a restore takes over the state the clients left on
// the synchronizer (reservations, COMPARE AND WRITE locks, the synchronous snapshots), makes
// sure that no partner this node cannot reach still serves, and marks the node active and
// synchronized, in memory, in the header and towards the partners.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "mirror_plugin/core/device_core.h"
#include "mirror_plugin/core/device_locks.h"
#include "mirror_plugin/core/distributed_backoff.h"
#include "mirror_plugin/core/distributed_critical_section.h"
#include "mirror_plugin/header/header_document.h"
#include "mirror_plugin/link/iscsi_device.h"
#include "mirror_plugin/link/partner_command_codes.h"
#include "mirror_plugin/link/partner_iscsi_channel.h"
#include "mirror_plugin/link/partner_node.h"
#include "mirror_plugin/link/partner_payloads.h"
#include "mirror_plugin/reservations/res_lun_reservation_ex.h"
#include "mirror_plugin/runtime/function_tracer.h"
#include "mirror_plugin/runtime/service_log.h"
#include "platform/os/clock.h"
#include "platform/os/error.h"
#include "platform/os/waitable.h"

namespace duplane {
namespace {

constexpr char kShutdown[] = "CHADevice::ShutdownCurrentNode";
constexpr char kRestore[] = "CHADevice::RestoreCurrentNode";
// How long a restore waits for the partners' consent to its section: as long as a partner honours
// a stale entry, so one held by a node that went away has expired by then. A partner that refuses
// for longer (answering 0 for ever) fails the restore instead of holding the control request, and
// the service's stop behind it, for good; the answer still comes before a console gives up.
constexpr uint32_t kRestoreSectionLimitMs = kDistributedLockTimeoutMs;
// The ping shutdown's reason for a partner asked to leave: its state differs from this node's.
constexpr uint8_t kReasonDifferentStatuses = 6;
constexpr char kImportPerRes[] = "CHADevice::ImportPerRes";
constexpr char kImportCaw[] = "CHADevice::ImportVaaiCAW";

constexpr char kClosing[] = "%s: Restoration can't be done, because the device is closing.";

// A synchronous partner's synchronisation link that reaches the partner while the partner's
// answer back is still to come: its own link to this node is still logging in (after a refused
// login, once the link pacing's pause is over) or has not probed yet.
bool SyncLinkBeingLoggedIn(CHAPartnerNode* partner) {
  return partner->GetNodeType() == SYNCH_MIRROR &&
         !partner->IsExistValidConnection(HA_CHANNEL_TYPE_SYNC) &&
         partner->IsExistValidConnectionToPartner(HA_CHANNEL_TYPE_SYNC, false);
}

// One look of the restore's wait at the partners but the synchronizer: whether one's link is
// being logged in still (`in_time`: the grace is not over). `awaited` holds the names of those
// the wait was logged for; each is logged once more, with its link's state, when its wait ends.
bool LinksStillBeingLoggedIn(const std::vector<CHAPartnerNode*>& partners,
                             CHAPartnerNode* synchronizer, bool in_time, uint32_t grace_ms,
                             std::vector<std::string>* awaited) {
  bool waits = false;
  for (CHAPartnerNode* partner : partners) {
    if (partner == synchronizer) continue;
    const bool being_logged_in = in_time && SyncLinkBeingLoggedIn(partner);
    const auto logged = std::find(awaited->begin(), awaited->end(), partner->Name());
    if (being_logged_in && logged == awaited->end()) {
      LogAlways("%s: The synchronization link to the partner '%s' is being logged in: the restore "
                "waits up to %u ms for it.",
                kRestore, partner->Name(), grace_ms);
      awaited->push_back(partner->Name());
    } else if (!being_logged_in && logged != awaited->end()) {
      LogAlways("%s: The synchronization link to the partner '%s' is %s.", kRestore, partner->Name(),
                partner->IsExistValidConnection(HA_CHANNEL_TYPE_SYNC) ? "valid" : "still not valid");
      awaited->erase(logged);
    }
    waits = waits || being_logged_in;
  }
  return waits;
}

// What is left of the wait until `deadline_ms` of the current clock.
uint32_t RemainingMs(uint64_t deadline_ms) {
  const uint64_t now = os::MonotonicMilliseconds();
  return now >= deadline_ms ? 0 : static_cast<uint32_t>(deadline_ms - now);
}

// The size of an imported reservation or block-lock state.
constexpr uint32_t kImportBufferSize = 262144;
constexpr uint16_t kImportVersion = 1;
// The answer of a restore on a node type that has none.
constexpr uint32_t kUnableToProcess = 1605;

// Partner versions that know no COMPARE AND WRITE state.
bool KnowsCompareAndWrite(uint32_t version) {
  return version != 0x58 && version != 0x59 && (version < 0x61 || version > 0x64);
}

// The partner's protocol version, asked for when not known yet: 0 when it stays unknown.
uint32_t KnownVersion(CHAPartnerNode* partner) {
  if (partner->GetPartnerNodeVersion() == 0) partner->UpdatePartnerNodeVersion();
  return partner->GetPartnerNodeVersion();
}

// An import request's reply: the state on success, the send's result and the SCSI status.
struct ImportReply {
  uint32_t sent = 0;
  uint8_t status = 0;
  uint32_t length = kImportBufferSize;
  std::unique_ptr<uint8_t[]> buffer;
};

ImportReply RequestState(CHAPartnerNode* partner, uint8_t code) {
  ImportReply reply;
  reply.buffer.reset(new (std::nothrow) uint8_t[kImportBufferSize]());
  if (!reply.buffer) return reply;
  uint8_t sense[18] = {};
  reply.sent = partner->SendCustomControlScsiCommand(HA_CHANNEL_TYPE_SYNC, code, kImportVersion, 0,
                                                     reply.buffer.get(), &reply.length, false,
                                                     &reply.status, sense);
  return reply;
}

}  // namespace

void CHADevice::ShutdownCurrentNode(bool close_client_connections, bool notify_partners,
                                    CHAPartnerNode* excluded, bool synchronize_cache) {
  FunctionTracer trace(kShutdown);
  LogAlways(
      "%s: Params(p_bCloseClientConnection = %u, p_bSendShutdownNitificationToPartners = "
      "%u, p_PartnerNodeNotificationExcluded = 0x%p, p_bSynchronizeCache %u) ENTERed for "
      "target '%s'.",
      kShutdown, unsigned{close_client_connections}, unsigned{notify_partners},
      static_cast<void*>(excluded), unsigned{synchronize_cache}, TargetName().c_str());
  // The partner list before the shutdown's own lock, the order the restore takes them in.
  MRSW_Lock_Recursive_Reader_Entrance::Reader_Owner reading(&partner_lock);
  CountingCriticalSectionGuard hold(&m_ShutdownRestoreLock);
  if (IsExistSynchronizedPartner()) UpdateHdrStatus(nullptr, 0, false, false);
  set_sync_status(HA_SYNC_STATUS_NOT_SYNCHRONIZED);
  set_is_node_active(false);
  if (synchronize_cache && m_StorageDevice.interface() != nullptr) {
    uint8_t status = 0;
    uint8_t sense[18] = {};
    m_StorageDevice.SendSynchronizeCacheCommand(&status, sense);
  }
  if (GetNodeShutdownType() == NODE_SHUTDOWN_CLOSE_CONNECTIONS) {
    if (close_client_connections) disconnect_client_connections();
  } else {
    // The clients' sessions stay; the unavailable ALUA state turns their commands away.
    LogAlways("%s: The client sessions of '%s' stay open (ALUA shutdown).", kShutdown,
              TargetName().c_str());
    if (m_pALUAFilter != nullptr) {
      m_pALUAFilter->impicit_change_access_state(m_ulAluaGroupId, kAluaUnavailable);
    }
  }
  for (CHAPartnerNode* partner : m_PartnerNodes) {
    if ((partner->GetNodeType() & (SYNCH_MIRROR | ASYNCH_REPLICA)) != 0) {
      partner->CancelSynchronization(true);
    }
  }
  if (!notify_partners) return;
  for (CHAPartnerNode* partner : m_PartnerNodes) {
    if (partner == excluded ||
        (partner->GetNodeType() & (SYNCH_MIRROR | ASYNCH_REPLICA | HEARTBEAT_NODE)) == 0) {
      continue;
    }
    if (partner->SendShutdownNotifyCommand() != os::kErrorSuccess) {
      LogAlways("%s: Failed sending shutdown notify to '%s' partner node!", kShutdown,
                partner->Name());
    }
  }
}

bool CHADevice::ImportPerRes(CHAPartnerNode* partner) {
  FunctionTracer trace(kImportPerRes);
  const uint32_t version = KnownVersion(partner);
  if (version == 0) {
    LogAlways(
        "%s: EXITing with failure, partner node version 0x%X is not supported or invalid. "
        "Nothing will be sent!",
        kImportPerRes, version);
    return false;
  }
  ImportReply reply = RequestState(partner, COMMAND_HA_IMPORT_RESERVATION_REQUEST);
  if (!reply.buffer) {
    LogAlways("%s: HeapAlloc(..) for %u bytes failed with error code %d!", kImportPerRes,
              kImportBufferSize, static_cast<int>(os::kErrorNotEnoughMemory));
    return false;
  }
  if (reply.sent != os::kErrorSuccess || reply.status != 0) {
    LogAlways(
        "%s: EXITing with failure, SendCustomControlScsiCommand() failed, error code %d, "
        "scsi status = %u!",
        kImportPerRes, static_cast<int>(reply.sent), unsigned{reply.status});
    return false;
  }
  // A node without reservation object has no reservations to take over.
  if (reservation_engine_ == nullptr) return true;
  const bool imported = reservation_engine_->importState_CMD_V1(reply.buffer.get(), reply.length);
  if (imported) KeepReservations();
  return imported;
}

uint32_t CHADevice::ImportVaaiCAW(CHAPartnerNode* partner) {
  FunctionTracer trace(kImportCaw);
  const uint32_t version = KnownVersion(partner);
  if (version == 0 || !KnowsCompareAndWrite(version)) {
    LogAlways(
        "%s: EXITing with failure, partner node version 0x%X is not supported or invalid. "
        "Nothing will be sent!",
        kImportCaw, version);
    return os::kErrorUnsupportedType;
  }
  CDistributedCriticalSectionScope section(locks_ ? locks_->m_pDistCritSectCAW.get() : nullptr);
  ImportReply reply = RequestState(partner, COMMAND_HA_IMPORT_VAAI_CAW_REQUEST);
  if (!reply.buffer) {
    LogAlways("%s: HeapAlloc(..) for %u bytes failed with error code %d!", kImportCaw,
              kImportBufferSize, static_cast<int>(os::kErrorNotEnoughMemory));
    return os::kErrorNotEnoughMemory;
  }
  if (reply.sent != os::kErrorSuccess || reply.status != 0) {
    LogAlways(
        "%s: EXITing with failure, SendCustomControlScsiCommand() failed, error code %d, "
        "scsi status = %u!",
        kImportCaw, static_cast<int>(reply.sent), unsigned{reply.status});
    return reply.sent != os::kErrorSuccess ? os::kErrorFunctionFailed : os::kErrorRequestRefused;
  }
  if (m_pHASscFilterCompareAndWrite != nullptr &&
      !m_pHASscFilterCompareAndWrite->importState_CMD_V1(reply.buffer.get(), reply.length)) {
    LogAlways("%s: EXITing with failure, unable to import the state of the VAAI CAW object!",
              kImportCaw);
    return os::kErrorGenFailure;
  }
  return os::kErrorSuccess;
}

uint32_t CHADevice::RestartTrackingAfterRestore(CHAPartnerNode* synchronizer) {
  const uint32_t state = tracker_state.load();
  if (change_tracker == nullptr || (state != 1 && state != 2)) return os::kErrorSuccess;
  const bool storage_snapshots = m_StorageDevice.GetFeaturesInfo().bIsSnapshotSupported != 0;
  // A node that takes its own data after an unclean stop without ever having been active
  // cannot vouch for what its tracker holds.
  const bool reset = synchronizer == nullptr && !get_is_node_was_active() &&
                     !node_correct_shutdown_.load() && !storage_snapshots;
  EnableTracking(!reset, reset);
  // Its journals gone, a replicator that serves clients alone has nothing left to send its
  // replica: the replica is copied whole, and the copy's start has the writes recorded again.
  if (reset && tracker_state.load() == 2) change_tracker->RequireReplicaFullCopy();
  if (synchronizer == nullptr || synchronizer->GetNodeType() != SYNCH_MIRROR || storage_snapshots) {
    return os::kErrorSuccess;
  }
  // The synchronized data in a snapshot of its own, so that a replica can be sent what follows.
  const uint32_t sync_id = GetNextSyncSnapshotId();
  if (sync_id == 0) return os::kErrorUnidentifiedError;
  const uint64_t key = uint64_t{kSnapshotTypeUser} << 32 | sync_id;
  uint8_t id[sizeof key];
  std::memcpy(id, &key, sizeof id);
  return change_tracker->CreateSnapshot(
      id, sizeof id, 0, "Synchronization data",
      "It has been created to isolate synchronized data in a separate snapshot.");
}

uint32_t CHADevice::RestoreCurrentNode(CHAPartnerNode* synchronizer) {
  FunctionTracer trace(kRestore);
  switch (node_type()) {
    case SYNCH_MIRROR:
      break;
    case HEARTBEAT_NODE:
    case WITNESS_NODE:
      LogAlways("%s: forbidden at Heartbeat and Witness nodes!", kRestore);
      return os::kErrorNotSupported;
    case ASYNCH_REPLICA:
      // A replica serves no clients: restoring it is taking its replicator's journals again.
      return EnableTracking(true, false);
    default:
      LogAlways("%s: unable to process a request at this node!", kRestore);
      return kUnableToProcess;
  }
  LogAlways("%s: Restore current node '%s'.", kRestore, TargetName().c_str());
  if (!AwaitSyncLinksBeingLoggedIn(synchronizer)) return os::kErrorFunctionFailed;
  std::vector<CHAPartnerNode*> not_told;
  bool synchronizer_held_back = false;
  if (const uint32_t restored = RestoreUnderSections(synchronizer, &not_told, &synchronizer_held_back);
      restored != os::kErrorSuccess) {
    return restored;
  }
  // A partner that missed the notice is decided about only now: the decision takes the failover
  // lock, and a decision running on another thread holds it while its shutdown waits for the
  // shutdown lock the restore held (both threads waited on each other for good). A partner
  // removed since is no longer in the list.
  if (!not_told.empty()) {
    MRSW_Lock_Recursive_Reader_Entrance::Reader_Owner reading(&partner_lock);
    for (CHAPartnerNode* partner : not_told) {
      if (std::find(m_PartnerNodes.begin(), m_PartnerNodes.end(), partner) != m_PartnerNodes.end()) {
        SolvePartnerCmdSendFailure(partner, nullptr);
      }
    }
  }
  // Held in the list by the caller.
  if (synchronizer_held_back) TellSynchronizerOfRestoreAfterDecisions(synchronizer);
  MountSnapshotsOnceAllInStep();
  return os::kErrorSuccess;
}

void CHADevice::TellSynchronizerOfRestoreAfterDecisions(CHAPartnerNode* synchronizer) {
  bool failed = false;
  {
    CountingCriticalSectionGuard hold(&m_ShutdownRestoreLock);
    // A decision took this node out of the mirror: its shutdown told the synchronizer so.
    if (!get_is_node_active()) return;
    failed = synchronizer->SendRestoreNotifyCommand() != os::kErrorSuccess;
  }
  if (failed) SolvePartnerCmdSendFailure(synchronizer, nullptr);
}

bool CHADevice::AwaitSyncLinksBeingLoggedIn(CHAPartnerNode* synchronizer) {
  // A partner the restore cannot reach by its synchronisation link must not serve, or it fails
  // the restore; one whose link is only being logged in is reachable a moment later, and a node
  // created or started just now would leave the mirror (and be copied whole) for nothing. The
  // wait comes before the sections, so that no partner's reservation change or restore waits
  // behind it; and it holds the partner list only while it looks, so that a partner's removal
  // or addition, and the device's close, do not wait behind it for the whole grace either.
  const uint32_t grace_ms = LinkLoginGraceMilliseconds();
  const uint64_t deadline = os::MonotonicMilliseconds() + grace_ms;
  std::vector<std::string> awaited;
  for (;;) {
    // Armed before the look: a link that changes after it ends the wait below.
    LinkChangeWake::Armed link_change(&link_change_wake_);
    {
      MRSW_Lock_Recursive_Reader_Entrance::Reader_Owner reading(&partner_lock);
      if (GetDeviceClosingFlag()) {
        LogAlways(kClosing, kRestore);
        return false;
      }
      const bool in_time = os::MonotonicMilliseconds() < deadline;
      if (!LinksStillBeingLoggedIn(m_PartnerNodes, synchronizer, in_time, grace_ms, &awaited)) {
        return true;
      }
      // A caller that holds the list (a synchronizer given is held in it by the caller) keeps
      // it across the pause, so the wait ends as soon as a writer of the list waits: the links
      // are looked at once more by the restore's own steps.
      if (!reading.entered() || synchronizer != nullptr) {
        if (os::WaitForMany({&link_change.woken(), &partner_lock.writer_wanted_event()},
                            os::WaitMode::kAny, RemainingMs(deadline)) == os::kWaitObject0 + 1) {
          LogAlways("%s: The partner list is being changed: the restore waits no longer for the "
                    "synchronization links being logged in.",
                    kRestore);
          return true;
        }
        continue;
      }
    }
    os::WaitForOneUntil(link_change.woken(), deadline);
  }
}

uint32_t CHADevice::RestoreUnderSections(CHAPartnerNode* synchronizer,
                                         std::vector<CHAPartnerNode*>* not_told,
                                         bool* synchronizer_held_back) {
  CountingCriticalSectionGuard restoring(&m_RestoreLock);
  const uint64_t deadline = os::MonotonicMilliseconds() + kRestoreSectionLimitMs;
  bool gave_way = false;
  for (;;) {
    MRSW_Lock_Recursive_Reader_Entrance::Reader_Owner reading(&partner_lock);
    // The writer let go first may have been the device's close, which took the partners and
    // the sections away.
    if (gave_way && GetDeviceClosingFlag()) {
      LogAlways(kClosing, kRestore);
      return os::kErrorFunctionFailed;
    }
    // A writer of the partner list (a partner's removal or addition) that comes while the
    // partners keep this restore out of its section goes first: the restore leaves the list and
    // tries again once it is changed. Held meanwhile, the removal's own step waited up to the
    // section's whole time limit, and its administrator was told it was done that much later.
    // Only a restore that holds the list alone can let it go, and only one on this node's own
    // data: a synchronizer is the caller's, held in the list by the caller.
    const bool may_give_way = reading.entered() && synchronizer == nullptr;
    gave_way = false;
    CCancellableDistributedCriticalSectionScope restore_section(
        locks_ ? locks_->m_pDistCritSectRestore.get() : nullptr, [&] {
          gave_way = may_give_way && partner_lock.writer_wanted();
          return gave_way || os::MonotonicMilliseconds() >= deadline;
        });
    if (restore_section.entered()) {
      return RestoreInSection(synchronizer, not_told, synchronizer_held_back);
    }
    if (!gave_way) break;
    LogAlways("%s: The partner list is being changed: the restore lets it go first and then tries "
              "its section again.",
              kRestore);
  }
  LogAlways("%s: Restoration can't be done, because the partners did not let this node enter the "
            "restore section within %u ms!",
            kRestore, kRestoreSectionLimitMs);
  return os::kErrorFunctionFailed;
}

uint32_t CHADevice::RestoreInSection(CHAPartnerNode* synchronizer,
                                     std::vector<CHAPartnerNode*>* not_told,
                                     bool* synchronizer_held_back) {
  CountingCriticalSectionGuard hold(&m_ShutdownRestoreLock);
  if (const uint32_t activated = TakeOverAndActivate(synchronizer); activated != 0) {
    return activated;
  }
  // A partner that did not hear that the synchronisation ended still counts this node as being
  // synchronized: it sends its writes to the synchronizer alone, which passes them on here until
  // this node's notice to it. So the synchronizer hears last, once every other partner has taken
  // the notice, or, when one has not, once that one is decided about: told before, it stopped
  // passing on while the other still left this node out, and this node, serving, missed writes
  // their clients were told GOOD of.
  for (CHAPartnerNode* partner : m_PartnerNodes) {
    if (partner != synchronizer && partner->SendRestoreNotifyCommand() != os::kErrorSuccess) {
      not_told->push_back(partner);
    }
  }
  if (synchronizer == nullptr) return os::kErrorSuccess;
  *synchronizer_held_back = !not_told->empty();
  if (!*synchronizer_held_back && synchronizer->SendRestoreNotifyCommand() != os::kErrorSuccess) {
    not_told->push_back(synchronizer);
  }
  return os::kErrorSuccess;
}

uint32_t CHADevice::TakeOverAndActivate(CHAPartnerNode* synchronizer) {
  const bool takes_over = synchronizer != nullptr && synchronizer->GetNodeType() == SYNCH_MIRROR;
  // Held from the import until this node serves: a reservation change that a partner forwards
  // in between reaches a node that is not active yet, which drops it (its restore takes the
  // state over), after the import took the state without it, and the two nodes would answer
  // from different reservations while the partner's client was told GOOD. Held, the partner's
  // change waits for this node's activation in its Enter; the partner's receivers of what the
  // restore asks meanwhile take no reservation section.
  CDistributedCriticalSectionScope reservations(
      takes_over && locks_ ? locks_->m_pDistCritSectReservation.get() : nullptr);
  if (takes_over) {
    if (!ImportPerRes(synchronizer)) {
      LogAlways("%s: Current node can't be activated because reservation import failed!", kRestore);
      return os::kErrorFunctionFailed;
    }
    if (ImportVaaiCAW(synchronizer) != os::kErrorSuccess) {
      LogAlways("%s: Partner node doesn't support VAAI CAW.", kRestore);
    }
    if (m_StorageDevice.GetFeaturesInfo().bIsSnapshotSupported != 0 &&
        SynchronizeSnapshotList(synchronizer) != os::kErrorSuccess) {
      LogAlways(
          "%s: Current node can't be activated because synchronization of snapshots list "
          "failed!",
          kRestore);
      return os::kErrorFunctionFailed;
    }
  } else {
    LogAlways(
        "%s: The reservation import has been skipped, because the specified partner is "
        "NULL or an asynchronous replica.",
        kRestore);
  }
  if (takes_over && !SynchronizerStillCountsThisNodeInStep(synchronizer)) {
    return os::kErrorFunctionFailed;
  }

  // No partner that this node cannot reach by its synchronisation link may still serve.
  for (CHAPartnerNode* partner : m_PartnerNodes) {
    if (partner == synchronizer || partner->GetNodeType() != SYNCH_MIRROR ||
        partner->IsExistValidConnection(HA_CHANNEL_TYPE_SYNC)) {
      continue;
    }
    uint32_t bitmap = PartnerPriorityBitmap(SYNCH_MIRROR | ASYNCH_REPLICA | HEARTBEAT_NODE);
    if (partner->GetPriority() < 32) SetBitUlong(&bitmap, partner->GetPriority(), false);
    PingReply reply;
    SendHeartbeatPingCmdWithRetransmission(partner, &reply, bitmap, nullptr);
    if (reply.responded == 0) continue;
    char name[260] = {};
    partner->GetNodeNameTargetName(name);
    LogAlways(
        "%s: Information about responder partner node('%s') was obtained: IsActive = %u, "
        "SyncStatus = %u, SyncCount = %u, HBCount = %u, IsExistStorageTaskTimeout = %u, "
        "Priority = %u.",
        kRestore, name, reply.active, reply.sync_status, reply.sync_partners, reply.all_partners,
        reply.degradation, partner->GetPriority());
    if (reply.active != 0) {
      LogAlways(
          "%s: Restoration can't be done, because partner node with invalid sync "
          "connection has next parameters: IsActive = %u, SyncStatus = %u.",
          kRestore, reply.active, reply.sync_status);
      return os::kErrorFunctionFailed;
    }
  }

  // A partner this node counts out that serves as in step (this node gave it up while it stayed
  // in step with the synchroniser, whose copy this node now holds) would miss every write this
  // node takes, and nobody would ever copy them to it: it leaves the mirror before this node
  // takes one, and its synchronisation brings it back with what every node marks for it from
  // then on. Only after a synchronisation: a node restored on its own data asks nobody to go.
  for (CHAPartnerNode* partner : m_PartnerNodes) {
    if (synchronizer == nullptr || partner == synchronizer ||
        partner->GetNodeType() != SYNCH_MIRROR ||
        partner->GetSyncStatus() != HA_SYNC_STATUS_NOT_SYNCHRONIZED ||
        !partner->IsExistValidConnection(HA_CHANNEL_TYPE_SYNC)) {
      continue;
    }
    PingReply reply;
    SendHeartbeatPingCmdWithRetransmission(partner, &reply, 0, nullptr);
    if (reply.responded == 0 || reply.active == 0) continue;
    if (partner->SendHeartbeatPingShutdownCommand(kReasonDifferentStatuses, false) !=
        os::kErrorSuccess) {
      LogAlways("%s: Restoration can't be done, because the partner '%s', which this node counts "
                "out, serves as in step and could not be asked to leave the mirror.",
                kRestore, partner->Name());
      return os::kErrorFunctionFailed;
    }
    LogAlways("%s: The partner '%s', which this node counts out, served as in step: it was asked "
              "to leave the mirror.",
              kRestore, partner->Name());
  }

  for (CHAPartnerNode* partner : m_PartnerNodes) {
    if (partner->GetNodeType() != SYNCH_MIRROR) continue;
    if (partner->GetSyncStatus() == HA_SYNC_STATUS_SYNCHRONIZED) {
      partner->EnableFastSync();
    } else {
      partner->DisableFastSync();
    }
  }
  if (const uint32_t tracked = RestartTrackingAfterRestore(synchronizer); tracked != 0) {
    return tracked;
  }

  m_bPerfDegradation = false;
  m_StorageDevice.ResetIOErrorFlag();
  set_is_node_active(true);
  set_sync_status(HA_SYNC_STATUS_SYNCHRONIZED);
  // Synchronised, this node holds its synchroniser's copy: what it wrote alone before an unclean
  // stop is gone, and what it writes from now on is marked as usual.
  if (synchronizer != nullptr) own_writes_unmarked_ = false;
  if (GetNodeShutdownType() == NODE_SHUTDOWN_ALUA && m_pALUAFilter != nullptr) {
    m_pALUAFilter->impicit_change_access_state(m_ulAluaGroupId, kAluaActiveOptimized);
  }
  if (header_) {
    CountingCriticalSectionGuard document(&header_->lock());
    HeaderNodeRef local = header_->GetNamedNode(kLocalNodeName, false);
    // SetShut saves the header and keeps the old value when the save fails.
    if (!local.empty()) local.SetShut(false);
  }
  MarkServed();
  UpdateHdrStatuses();
  return os::kErrorSuccess;
}

bool CHADevice::SynchronizerStillCountsThisNodeInStep(CHAPartnerNode* synchronizer) {
  // The synchronizer's "synchronized" that ended the polling may be old by now: this node may
  // have stopped (a hung host) between that answer and this point, waiting for the restore
  // section or the imports, while the synchronizer gave it up, took writes without it and took
  // it back to be copied anew. Activated on the old answer, this node served in step without
  // those writes, and its restore notice reached a synchronizer whose new copy to it was still
  // running, which took it.
  SyncStatusRecord status;
  const uint32_t asked = synchronizer->SendSynchronizationStatusAndProgressRequestCommand(&status);
  if (asked != os::kErrorSuccess || status.status != HA_SYNC_STATUS_SYNCHRONIZED) {
    LogAlways("%s: Restoration can't be done, because the synchronizer '%s' no longer counts "
              "this node in step (asked: %u, its view: %u).",
              kRestore, synchronizer->Name(), asked, status.status);
    return false;
  }
  // Nor may the copy come from a synchronizer that has left the mirror itself: one whose own
  // restore failed (the node serving was out of its reach) may still finish the copy it runs,
  // from data nobody keeps in step any more. Activated on it, this node would serve blocks the
  // node still serving has written over since.
  SyncStatusRecord own;
  const uint32_t told =
      synchronizer->SendPartnerSynchronizationStatusAndProgressRequestCommand(&own);
  if (told == os::kErrorSuccess && own.status == HA_SYNC_STATUS_SYNCHRONIZED) return true;
  LogAlways("%s: Restoration can't be done, because the synchronizer '%s' is not in step itself "
            "(asked: %u, its status: %u).",
            kRestore, synchronizer->Name(), told, own.status);
  return false;
}

void CHADevice::MountSnapshotsOnceAllInStep() {
  MRSW_Lock_Recursive_Reader_Entrance::Reader_Owner reading(&partner_lock);
  bool mount_now = false;
  if (m_bKestrinAutoMount.load()) {
    CountingCriticalSectionGuard mount(&m_KestrinAutoMountLock);
    bool all_synchronized = true;
    for (CHAPartnerNode* partner : m_PartnerNodes) {
      if (partner->GetNodeType() == SYNCH_MIRROR &&
          partner->GetSyncStatus() != HA_SYNC_STATUS_SYNCHRONIZED) {
        all_synchronized = false;
      }
    }
    if (m_bKestrinAutoMount.load() && all_synchronized) {
      m_bKestrinAutoMount = false;
      mount_now = true;
    }
  }
  if (mount_now) {
    uint64_t command_id = 0;
    uint32_t detail = 0;
    KestrinMountAll(&command_id, &detail);
  }
}

uint32_t CHADevice::RestorePartnerNode(const std::string& name) {
  static const char kName[] = "CHADevice::RestorePartnerNode";
  FunctionTracer trace(kName);
  MRSW_Lock_Recursive_Reader_Entrance::Reader_Owner reading(&partner_lock);
  if (name.empty()) {
    LogAlways("%s: EXITing with failure, invalid parameter passed!", kName);
    return os::kErrorInvalidParameter;
  }
  for (CHAPartnerNode* partner : m_PartnerNodes) {
    if (name != partner->Name()) continue;
    if (!partner->IsExistValidConnection(HA_CHANNEL_TYPE_SYNC)) {
      LogAlways(
          "%s: EXITing with failure, valid synchronization channel for partner '%s' wasn't "
          "valid!",
          kName, name.c_str());
      return os::kErrorConnectionInvalid;
    }
    return partner->SendPartnerRestoreCommand();
  }
  LogAlways("%s: EXITing with failure, partner node with target name %s was not found!", kName,
            name.c_str());
  return os::kErrorNotFound;
}

void CHADevice::DisableFastSyncForPartners() {
  MRSW_Lock_Recursive_Reader_Entrance::Reader_Owner reading(&partner_lock);
  for (CHAPartnerNode* partner : m_PartnerNodes) {
    if (partner->GetNodeType() == SYNCH_MIRROR) partner->DisableFastSync();
  }
}

}  // namespace duplane
