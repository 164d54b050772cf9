// A snapshot taken on every data node of the device at once: the storage prepared on all nodes,
// client writes held where needed, the partners' copies made through their tasks, the local copy,
// and what was made taken back again when any node fails.
#include <algorithm>
#include <cinttypes>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "mirror_plugin/core/device_core.h"
#include "mirror_plugin/core/device_locks.h"
#include "mirror_plugin/core/little_endian.h"
#include "mirror_plugin/runtime/async_task.h"
#include "mirror_plugin/runtime/function_tracer.h"
#include "mirror_plugin/runtime/service_log.h"
#include "mirror_plugin/runtime/tick_span.h"
#include "platform/os/clock.h"
#include "platform/os/error.h"

namespace duplane {
namespace {

constexpr char kCreateName[] = "CHADevice::CreateSynchronousSnapshot";
constexpr uint8_t kShutdownSnapshotCreationFailed = 4;  // the ping shutdown's reason
constexpr uint32_t kMethodWaitForStorage = 1;
constexpr uint32_t kMethodVssOnly = 2;
// How long client writes may stay held while the partners are asked for their copies.
constexpr uint32_t kTrafficBlockLimitMs = 25000;
constexpr uint32_t kPreparePollMs = 1000;

// The 8-byte id of a tracker snapshot: the sync id, then the type, little-endian.
void TrackerSnapshotId(uint32_t sync_id, uint32_t type, uint8_t (&id)[8]) {
  PutLittleEndian(id, sync_id, 4);
  PutLittleEndian(id + 4, type, 4);
}

// A partner whose copy is made, or being made, with the task that makes it.
struct PartnerCopy {
  CHAPartnerNode* partner;
  uint64_t task_id;
};

}  // namespace

uint32_t CHADevice::PartnerSendFailureResult(const char* method, CHAPartnerNode* partner) {
  bool current_shut = false;
  SolvePartnerCmdSendFailure(partner, &current_shut);
  if (current_shut) {
    LogAlways("%s: EXITing with failure(failed), current node '%s' was shutdown!", method,
              TargetName().c_str());
    return os::kErrorBadUnit;
  }
  LogAlways("%s: EXITing with failure(failed), partner node '%s' was shutdown!", method,
            partner->Name());
  return os::kErrorConnectionInvalid;
}

bool CHADevice::SynchronousPartnersWithOneSynchronizing(std::vector<CHAPartnerNode*>* partners) {
  GetPartnerNodes(partners, kNodesSynchronous);
  for (CHAPartnerNode* partner : *partners) {
    // A run that seeds its partner from a new synchronous snapshot takes it while that partner
    // is marked synchronizing by the run itself.
    if (partner->GetSyncStatus() == HA_SYNC_STATUS_SYNCHRONIZING &&
        !partner->IsOnSynchronizationThread()) {
      return true;
    }
  }
  return false;
}

uint32_t CHADevice::PrepearStorageBeforeSnapshot(const std::vector<CHAPartnerNode*>& partners,
                                                 bool return_when_pending, bool vss) {
  static constexpr char kName[] = "CHADevice::PrepearStorageBeforeSnapshot";
  FunctionTracer tracer(kName);
  const uint64_t deadline = os::MonotonicMilliseconds() + prepare_wait_limit_ms_.load();
  for (;;) {
    size_t prepared = 0;
    const uint32_t local = m_StorageDevice.PrepareBeforeSnapshot(vss);
    if (local == os::kErrorSuccess) {
      ++prepared;
    } else if (local != os::kErrorIoPending) {
      LogAlways("%s: Local prepare before snapshot operation has been failed, error code 0x%x!",
                kName, local);
      return os::kErrorFunctionFailed;
    }
    for (CHAPartnerNode* partner : partners) {
      uint32_t state = 0;
      if (const uint32_t sent = partner->SendPrepareBeforeSnapshotCommand(vss ? 1 : 0, &state);
          sent != os::kErrorSuccess) {
        LogAlways("%s: The prepare before snapshot command has not reached partner '%s', error "
                  "code 0x%x!",
                  kName, partner->Name(), sent);
        SolvePartnerCmdSendFailure(partner);
        return os::kErrorFunctionFailed;
      }
      if (state == os::kErrorSuccess) {
        ++prepared;
      } else if (state != os::kErrorIoPending) {
        LogAlways("%s: Remote(partner '%s') prepare before snapshot operation has been failed, "
                  "error code 0x%x!",
                  kName, partner->Name(), state);
        return os::kErrorFunctionFailed;
      }
    }
    if (prepared == partners.size() + 1) return os::kErrorSuccess;
    if (return_when_pending) return os::kErrorIoPending;
    // A node that never finishes preparing must not hold the snapshot sections for ever.
    if (os::MonotonicMilliseconds() >= deadline) {
      LogAlways("%s: EXITing with failure, the nodes are still preparing after %u ms!", kName,
                prepare_wait_limit_ms_.load());
      return os::kErrorTimeout;
    }
    os::Sleep(kPreparePollMs);
  }
}

uint32_t CHADevice::CreateSynchronousSnapshot(uint8_t lun, const std::string& name,
                                              const std::string& description, uint32_t type,
                                              uint32_t vss_implicit, uint32_t creation_time,
                                              uint32_t* sync_id, uint32_t vss_snapshot_id,
                                              uint32_t vss_commit, uint32_t force_traffic_block,
                                              uint32_t ignore_vss) {
  FunctionTracer tracer(kCreateName);
  const bool storage_snapshots = m_StorageDevice.GetFeaturesInfo().bIsSnapshotSupported != 0;
  const uint32_t tracking = tracker_state.load();
  const bool tracker_mode = (tracking == 1 || tracking == 2) && !storage_snapshots;
  LogDetail("%s: Params(p_ucLun = %u, p_pszSnapshotName = '%s', p_pszSnapshotDescription = '%s', "
            "p_SnapshotType = %u, p_bVssImplicitly = %u, p_ulSyncId = 0x%x, p_ulVssSnapshotId = "
            "0x%x, p_bVssSnapshotCommit = %u, p_bForceTrafficBlock = %u, p_bIgnoreVss = %u)",
            kCreateName, lun, name.c_str(), description.c_str(), type, vss_implicit, *sync_id,
            vss_snapshot_id, vss_commit, force_traffic_block, ignore_vss);
  if (node_type() != SYNCH_MIRROR) {
    LogAlways("%s: EXITing with failure(failed), this node doesn't support this kind of requests!",
              kCreateName);
    return os::kErrorNotSupported;
  }
  if (!IsUserSnapshotType(type)) {
    bool replica_in_header = false;
    for (const PartnerInformation& partner : partners_) {
      replica_in_header |= static_cast<uint32_t>(partner.type) == ASYNCH_REPLICA;
    }
    if (tracker_mode || (replica_in_header && !storage_snapshots)) return os::kErrorSuccess;
  }
  // A replicator (its tracker runs) ships its own copy as soon as it is there: a sealed journal,
  // or a storage snapshot its sender finds in the storage's list. That copy is made only once
  // every partner's is, so that a snapshot a partner failed never reaches the replica.
  const bool shipped_when_made = tracking == 1 || tracking == 2;
  MRSW_Lock_Recursive_Reader_Entrance::Reader_Owner reading(&partner_lock);
  CDistributedCriticalSectionScope snapshots(locks_ ? locks_->m_pDistCritSectSnapshots.get()
                                                    : nullptr);
  std::vector<CHAPartnerNode*> synchronous;
  // A partner in its synchronisation would miss a snapshot of the storage. A snapshot of this
  // node's tracker lives here alone (the partners keep none over a storage without snapshots),
  // so a partner's synchronisation does not stand in its way: refused, the seeding snapshot of
  // a replica's copy left the replica's newest snapshot one the tracker does not know, and the
  // tracker then suspended itself and shipped no write from then on.
  if (SynchronousPartnersWithOneSynchronizing(&synchronous) && !tracker_mode) {
    LogAlways("%s: Create snapshot can't be created during synchronization!", kCreateName);
    return os::kErrorInvalidState;
  }
  if (IsSnapshotTaskPending()) {
    LogAlways("%s: Snapshot creation failed, some other asycnhronous snapshot operation is in "
              "progress!",
              kCreateName);
    return os::kErrorBusy;
  }
  CDistributedCriticalSectionScope snapshot_list(
      locks_ ? locks_->m_pDistCritSectSnapshotList.get() : nullptr);
  if (!get_is_node_active()) {
    LogAlways("%s: EXITing with failure(failed), unable to create a snapshot. Current node '%s' "
              "is inactive!",
              kCreateName, TargetName().c_str());
    return os::kErrorBadUnit;
  }
  // A committed shadow copy brings its own id: one the device holds already would make two
  // snapshots of one id, and a later lookup, revert or deletion by it would reach either. The
  // shadow copy set fails instead, before any node prepares.
  if (vss_commit != 0) {
    std::vector<SnapshotInformation> held;
    if (m_StorageDevice.GetSnapshotsList(&held, true) != 0 ||
        std::any_of(held.begin(), held.end(),
                    [&](const SnapshotInformation& s) { return s.sync_id == vss_snapshot_id; })) {
      LogAlways("%s: EXITing with failure, the device holds a snapshot of the shadow copy's id 0x%x already!",
                kCreateName, vss_snapshot_id);
      return os::kErrorAlreadyExists;
    }
  }
  std::vector<CHAPartnerNode*> participants;
  for (CHAPartnerNode* partner : synchronous) {
    if (partner->GetSyncStatus() == HA_SYNC_STATUS_SYNCHRONIZED) participants.push_back(partner);
  }
  if (storage_snapshots &&
      PrepearStorageBeforeSnapshot(participants, false, false) != os::kErrorSuccess) {
    LogAlways("%s: EXITing with failure, preparation before snapshot has been failed!",
              kCreateName);
    return os::kErrorInternalError;
  }
  if (vss_commit != 0) {
    *sync_id = vss_snapshot_id;
  } else if (*sync_id == 0) {
    *sync_id = GetNextSyncSnapshotId();
    if (*sync_id == 0) {
      LogAlways("%s: EXITing with failure, invalid sync snapshot id generated!", kCreateName);
      return os::kErrorInternalError;
    }
  }
  const uint32_t id = *sync_id;
  // Every node's copy carries the same moment, this node's tracker journal too: a replica's copy
  // of it is matched to this one by its time among its other fields. A caller's moment (the
  // replica's own record that a seeding snapshot names again) is kept as given.
  const uint64_t taken_at = creation_time != 0
                                ? creation_time
                                : static_cast<uint64_t>(os::ToUnixSeconds(os::UtcNow()));
  // While a client's shadow-copy requester calls, it quiesces the applications itself.
  const bool requester_alive = vss_tracker_.IsConnected() != 0;
  const bool vss_only =
      ignore_vss == 0 && vss_commit == 0 && requester_alive && IsUserSnapshotType(type);
  const uint32_t method = vss_only ? kMethodVssOnly : kMethodWaitForStorage;
  const bool block_traffic = vss_commit != 0 || !requester_alive || force_traffic_block != 0;

  uint32_t block_start = 0;
  std::vector<CHAPartnerNode*> blocked;
  std::vector<PartnerCopy> copies;
  bool local_copy = false;
  // Waits for every partner's copy: 0 once all are made, else the failure (the partner
  // handled).
  auto confirm_partners = [&]() -> uint32_t {
    for (const PartnerCopy& copy : copies) {
      uint32_t status = 0;
      uint32_t error = 0;
      const uint32_t polled = copy.partner->PollAsyncTask(kCreateName, copy.task_id, &status,
                                                          &error);
      if (polled == os::kErrorTimeout) return polled;
      if (polled != os::kErrorSuccess) {
        LogAlways("%s: EXITing with failure, SendGetAsyncTaskStatusCommand() failed for partner "
                  "node '%s, error code 0x%x ",
                  kCreateName, copy.partner->Name(), polled);
        return PartnerSendFailureResult(kCreateName, copy.partner);
      }
      if (status != os::kErrorSuccess) {
        LogAlways("%s: Snapshot creation task 0x%" PRIx64
                  " has been failed, status 0x%x, error code 0x%x",
                  kCreateName, copy.task_id, status, error);
        return ShutDownFailedSnapshotPartner(copy.partner);
      }
      LogDetail("%s: Snapshot creation task 0x%" PRIx64 " has been complete.", kCreateName,
                copy.task_id);
    }
    return os::kErrorSuccess;
  };
  auto create = [&]() -> uint32_t {
    if (block_traffic) {
      block_start = os::TickCount();
      block_client_internal_writes();
      for (CHAPartnerNode* partner : participants) {
        if (partner->SendControlClientTrafficCommand(true) != os::kErrorSuccess) {
          LogAlways("%s: pPartnerNode->SendControlClientTrafficCommand(TRUE) for partner node "
                    "'%s' failed!",
                    kCreateName, partner->Name());
          return PartnerSendFailureResult(kCreateName, partner);
        }
        blocked.push_back(partner);
      }
    }
    for (CHAPartnerNode* partner : participants) {
      if (block_traffic && TicksBetween(block_start, os::TickCount()) > kTrafficBlockLimitMs) {
        LogAlways("%s: EXITing with failure(failed), block traffic timeout has occured!",
                  kCreateName);
        return os::kErrorTimeout;
      }
      PartnerSnapshotRequest request;
      request.lun = lun;
      request.name = name;
      request.description = description;
      request.type = type;
      request.sync_id = id;
      request.vss_implicitly = vss_implicit;
      request.vss_snapshot_id = vss_snapshot_id;
      request.vss_commit = vss_commit;
      request.vss_only = vss_only ? 1 : 0;
      request.method = method;
      request.ignore_vss = ignore_vss;
      request.creation_time = taken_at;
      uint64_t task_id = 0;
      const uint32_t sent = partner->SendCreateSnapshotCommand(request, true, &task_id);
      if (sent == os::kErrorFunctionFailed) {
        LogAlways("%s: pPartnerNode->SendAsyncCommitSnapshotCommand() for partner node '%s' "
                  "through sync channel failed!",
                  kCreateName, partner->Name());
        return PartnerSendFailureResult(kCreateName, partner);
      }
      if (sent != os::kErrorSuccess) {
        if (sent == os::kErrorInternalError) {
          LogAlways("%s: Create synchronous snapshot on the partner '%s' side has failed!",
                    kCreateName, partner->Name());
        }
        return ShutDownFailedSnapshotPartner(partner);
      }
      copies.push_back({partner, task_id});
    }
    if (shipped_when_made) {
      if (const uint32_t confirmed = confirm_partners(); confirmed != os::kErrorSuccess) {
        return confirmed;
      }
    }
    uint32_t made = os::kErrorSuccess;
    if (tracker_mode) {
      if (change_tracker != nullptr) {
        uint8_t tracker_id[8];
        TrackerSnapshotId(id, type, tracker_id);
        made = change_tracker->CreateSnapshot(tracker_id, sizeof tracker_id, taken_at,
                                              name.c_str(), description.c_str());
      }
    } else if (storage_snapshots) {
      uint32_t internal_id = 0;
      made = m_StorageDevice.CreateSnapshot(lun, method, name, description, id, type,
                                            vss_implicit, &internal_id, taken_at, vss_snapshot_id,
                                            vss_commit, vss_only ? 1 : 0, ignore_vss);
    }
    if (made != os::kErrorSuccess) {
      LogAlways("%s: EXITing with failure, unable to create a snapshot, error code 0x%x! (Target "
                "name is '%s')",
                kCreateName, made, TargetName().c_str());
      return os::kErrorDiskOperationFailed;
    }
    local_copy = true;
    if (method == kMethodWaitForStorage) {
      SetLastSyncSnapshotId(id, true);
      SendLastSynchronousSnapshotIdNotifyToPartners(id);
    }
    return shipped_when_made ? os::kErrorSuccess : confirm_partners();
  };
  const uint32_t result = create();
  if (result != os::kErrorSuccess && !vss_only) {
    if (local_copy) RemoveLocalSynchronousSnapshot(kCreateName, id, tracker_mode);
    for (const PartnerCopy& copy : copies) {
      RemovePartnerSynchronousSnapshot(kCreateName, copy.partner, id);
    }
  }
  if (block_traffic) {
    unblock_client_internal_writes();
    for (CHAPartnerNode* partner : blocked) partner->SendControlClientTrafficCommand(false);
  }
  return result;
}

uint32_t CHADevice::ShutDownFailedSnapshotPartner(CHAPartnerNode* partner) {
  LogAlways("%s: Try to send shutdown command to partner node...", kCreateName);
  if (partner->SendHeartbeatPingShutdownCommand(kShutdownSnapshotCreationFailed, false) ==
      os::kErrorSuccess) {
    partner->ShutdownNode(false);
    UpdateHdrStatus(partner, 0, false, false);
  }
  LogAlways("%s: EXITing with failure(failed), create snapshot cmd failed on the partner node "
            "'%s' side!",
            kCreateName, partner->Name());
  return os::kErrorRemoteStorageNotActive;
}

void CHADevice::RemoveLocalSynchronousSnapshot(const char* method, uint32_t sync_id,
                                               bool tracker_mode) {
  if (tracker_mode) {
    if (change_tracker == nullptr) return;
    uint8_t id[4];
    PutLittleEndian(id, sync_id, sizeof id);
    if (const uint32_t removed = change_tracker->DeleteSnapshots(id, sizeof id); removed != 0) {
      LogAlways("%s: m_tracker.remove() failed, error code 0x%x!", method, removed);
    }
    return;
  }
  if (const uint32_t removed = m_StorageDevice.DeleteSnapshotBySyncId(sync_id); removed != 0) {
    LogAlways("%s: m_StorageDevice.DeleteSnapshotBySyncId() failed, error code 0x%x!", method,
              removed);
  }
}

void CHADevice::RemovePartnerSynchronousSnapshot(const char* method, CHAPartnerNode* partner,
                                                 uint32_t sync_id) {
  const uint64_t task_id = GetUniqueAsyncTaskID();
  if (!partner->IsExistValidConnectionToPartner(HA_CHANNEL_TYPE_SYNC, false)) {
    LogAlways("%s: EXITing with failure, there is no valid sync channel for '%s'!", method,
              partner->Name());
    SolvePartnerCmdSendFailure(partner);
    return;
  }
  if (partner->SendAsyncDeleteSyncSnapshotCommand(task_id, sync_id) != os::kErrorSuccess) return;
  uint32_t status = 0;
  uint32_t error = 0;
  const uint32_t polled = partner->PollAsyncTask(method, task_id, &status, &error);
  if (polled != os::kErrorSuccess) {
    LogAlways("%s: EXITing with failure, SendGetAsyncTaskStatusCommand() failed, error code 0x%x!",
              method, polled);
  } else if (status != os::kErrorSuccess) {
    LogAlways("%s: Snapshot deletion task 0x%" PRIx64
              " has been failed, status 0x%x, error code 0x%x",
              method, task_id, status, error);
  } else {
    LogDetail("%s: Snapshot deletion task 0x%" PRIx64 " has been complete.", method, task_id);
  }
}

}  // namespace duplane
