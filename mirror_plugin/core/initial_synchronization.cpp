// The initial synchronisation of a new mirrored device, asked for once at one node: a thread
// that waits until every data partner is linked and every storage ready, then starts the
// method the creation chose: a copy from the synchronizer, the clearing of every node (its own
// thread, clear_synchronization.cpp) or the nodes declared synchronized as they stand.
#include <cerrno>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "mirror_plugin/core/device_core.h"
#include "mirror_plugin/header/header_document.h"
#include "mirror_plugin/link/partner_node.h"
#include "mirror_plugin/link/partner_payloads.h"
#include "mirror_plugin/runtime/function_tracer.h"
#include "mirror_plugin/runtime/service_log.h"
#include "platform/os/error.h"

namespace duplane {
namespace {

constexpr char kInitialSync[] = "CHADevice::InitialSynchronization";
constexpr char kSacRun[] = "CHADevice::RunThreadSyncAfterCreation";
constexpr char kSacThread[] = "CHADevice::ThreadSyncAfterCreation";
constexpr uint32_t kSacWaitStepMs = 1000;
constexpr uint32_t kConnectionWaits = 30;
constexpr size_t kSyncAfterCreationStack = 1048576;
// The local node's header item that says it has been brought into service in step once.
constexpr char kServedItem[] = "served";
// The local node's header items of an initial synchronisation asked here: its type (0 none)
// and its synchronizer's target name.
constexpr char kAskedTypeItem[] = "initial_sync_type";
constexpr char kAskedSourceItem[] = "initial_sync_source";

// The reasons of the command state.
constexpr uint32_t kReasonNone = 0;
constexpr uint32_t kReasonNoConnection = 1;
constexpr uint32_t kReasonBecomingReady = 2;
constexpr uint32_t kReasonStorage = 3;
constexpr uint32_t kReasonStartFailed = 4;
constexpr uint32_t kReasonThreadFailed = 5;
constexpr uint32_t kReasonPartnerInformation = 6;
constexpr uint32_t kReasonNotSupported = 7;

// TEST UNIT READY's CHECK CONDITION of a storage that is becoming ready.
bool BecomingReady(uint8_t status, const uint8_t* sense) {
  return status == 2 && (sense[2] & 0x0F) == 2 && sense[12] == 0x04 && sense[13] == 0x01;
}

}  // namespace

uint32_t CHADevice::GetSyncAfterCreationCmdState(uint32_t* reason) {
  std::lock_guard hold(sac_state_lock_);
  if (reason != nullptr) *reason = sac_reason_;
  return sac_state_;
}

void CHADevice::SetSyncAfterCreationCmdState(uint32_t state, uint32_t reason) {
  std::lock_guard hold(sac_state_lock_);
  sac_state_ = state;
  sac_reason_ = reason;
}

bool CHADevice::HasServed() {
  if (!header_) return false;
  CountingCriticalSectionGuard document(&header_->lock());
  HeaderNodeRef local = header_->GetNamedNode(kLocalNodeName, true);
  return !local.empty() && local.GetChild(kServedItem).GetFlag();
}

void CHADevice::MarkServed() {
  if (!header_ || HasServed()) return;
  CountingCriticalSectionGuard document(&header_->lock());
  HeaderNodeRef local = header_->GetNamedNode(kLocalNodeName, false);
  if (local.empty() || local.GetOrAddChild(kServedItem).SetFlag(true) != 0) {
    LogAlways("%s: Unable to keep in the header that the node serves (%d).", kInitialSync, errno);
  }
}

void CHADevice::ResumeInitialSynchronization() {
  if (!header_ || IsSyncAfterCreationRunning() || clear_worker_.IsRunning() ||
      get_sync_status() == HA_SYNC_STATUS_SYNCHRONIZED || GetDeviceClosingFlag() || HasServed()) {
    return;
  }
  uint32_t type = 0;
  std::string synchronizer;
  {
    CountingCriticalSectionGuard document(&header_->lock());
    HeaderNodeRef local = header_->GetNamedNode(kLocalNodeName, true);
    if (local.empty()) return;
    type = local.GetChild(kAskedTypeItem).GetNumber();
    synchronizer = local.GetChild(kAskedSourceItem).GetValueText();
  }
  // What InitSynchronize takes; anything else in the header (written by hand) is let be.
  if (!IsInitialSynchronizationType(type)) return;
  if (const std::string in_step = InStepDataPartner(); !in_step.empty()) {
    EndInitialSynchronizationAtAPartnerInStep(in_step);
    return;
  }
  LogAlways("%s: The initial synchronisation (type %u) asked at this node has not brought it into "
            "service (the node or a partner stopped before its end): it starts again.",
            kInitialSync, type);
  RunThreadSyncAfterCreation(type, synchronizer);
}

std::string CHADevice::InStepDataPartner() {
  MRSW_Lock_Recursive_Reader_Entrance::Reader_Owner reading(&partner_lock);
  std::vector<CHAPartnerNode*> partners;
  GetPartnerNodes(&partners, kNodesSynchronous);
  for (CHAPartnerNode* partner : partners) {
    if (partner->GetSyncStatus() == HA_SYNC_STATUS_SYNCHRONIZED) return partner->Name();
  }
  return {};
}

void CHADevice::EndInitialSynchronizationAtAPartnerInStep(const std::string& partner) {
  // The mirror serves from a partner in step: this node takes its copy from there as any node
  // out of step does (the automatic synchronisation, which the restarts of this one held back
  // at every cycle). Started again once that partner is gone, a clearing would wipe the data
  // the mirror has served since.
  LogAlways("%s: The partner %s is in step: the initial synchronisation asked at this node ends, "
            "and the node is synchronized from a partner in step.",
            kInitialSync, partner.c_str());
  CountingCriticalSectionGuard document(&header_->lock());
  HeaderNodeRef local = header_->GetNamedNode(kLocalNodeName, true);
  if (local.empty() || local.GetOrAddChild(kAskedTypeItem).SetNumber(0) != 0 ||
      header_->Save() == -1) {
    LogAlways("%s: Unable to keep in the header that the initial synchronisation ended (%d).",
              kInitialSync, errno);
  }
}

uint32_t CHADevice::InitialSynchronization(uint32_t type, uint32_t auto_mount,
                                           const std::string& synchronizer, uint32_t* detail,
                                           bool remove_data) {
  FunctionTracer tracer(kInitialSync);
  LogDetail("%s: Params(p_SyncType = %u, p_bKestrinAutoMount = %u, p_pszSynchronizerTargetName "
            "= '%s', remove data = %u) ENTERed",
            kInitialSync, type, auto_mount, synchronizer.c_str(), remove_data ? 1u : 0u);
  m_bKestrinAutoMount = auto_mount != 0;
  if ((node_type() & kNodesWithoutStorage) != 0) {
    LogAlways("%s: Synchronization command is not supported by heartbeat or witness node!",
              kInitialSync);
    *detail = kReasonNotSupported;
    return kSacFailed;
  }
  // The clearing zeroes every node: once the mirror has served, what it holds is clients' data,
  // which goes only when that is what is asked. (The run-once state below lives in memory and
  // is new after a restart; the served mark is the header's.)
  if (type == HA_SYNC_TYPE_CLEAR && !IsSyncAfterCreationRunning()) {
    if (!remove_data && HasServed()) {
      LogAlways("%s: The mirror has served clients: a clearing would remove their data and is "
                "refused unless asked for as the removal of the data.",
                kInitialSync);
      *detail = kReasonServedData;
      return kSacFailed;
    }
    if (remove_data) SetSyncAfterCreationCmdState(0, kReasonNone);
  }
  // A second request starts nothing and answers the state of the first.
  if (GetSyncAfterCreationCmdState(nullptr) == 0 && !IsSyncAfterCreationRunning()) {
    RunThreadSyncAfterCreation(type, synchronizer);
  }
  return GetSyncAfterCreationCmdState(detail);
}

uint32_t CHADevice::RunThreadSyncAfterCreation(uint32_t type, const std::string& synchronizer) {
  FunctionTracer tracer(kSacRun);
  LogDetail("%s: Params(p_SyncType = %d, p_pszSynchronizerTargetName = %s)", kSacRun,
            static_cast<int>(type), synchronizer.c_str());
  if (IsSyncAfterCreationRunning()) {
    LogAlways("%s: Thread already exist (m_hThreadSyncAfterCreation = 0x%p)!", kSacRun,
              static_cast<void*>(&sac_worker_));
    return os::kErrorAlreadyExists;
  }
  SetSyncAfterCreationCmdState(kSacRunning, kReasonNone);
  const uint32_t started = sac_worker_.Start(
      "sync after creation",
      [this, type, synchronizer] {
        uint32_t reason = kReasonStorage;
        const uint32_t result = ThreadSyncAfterCreation(type, synchronizer, &reason);
        SetSyncAfterCreationCmdState(result == 0 ? kSacCompleted : kSacFailed,
                                     result == 0 ? kReasonNone : reason);
        return result;
      },
      os::kErrorAlreadyExists, kSyncAfterCreationStack);
  if (started != 0) {
    LogAlways("%s: CreateThread() failed, error code %d!", kSacRun, static_cast<int>(started));
    SetSyncAfterCreationCmdState(kSacFailed, kReasonThreadFailed);
    return os::kErrorGenFailure;
  }
  // Kept until the node is brought into service, so that a stop before then does not leave
  // the new mirror without a node in step.
  if (header_ && !HasServed()) {
    CountingCriticalSectionGuard document(&header_->lock());
    HeaderNodeRef local = header_->GetNamedNode(kLocalNodeName, true);
    if (!local.empty()) {
      local.GetOrAddChild(kAskedSourceItem).SetValueText(synchronizer.c_str());
      local.GetOrAddChild(kAskedTypeItem).SetNumber(type);
      if (header_->Save() == -1) {
        LogAlways("%s: Unable to keep the initial synchronisation in the header (%d).", kSacRun,
                  errno);
      }
    }
  }
  return os::kErrorSuccess;
}

void CHADevice::StopThreadSyncAfterCreation() {
  sac_worker_.Stop("CHADevice::StopThreadSyncAfterCreation");
}

uint32_t CHADevice::WaitForPartnerLinks(uint32_t* reason) {
  uint32_t waits = 0;
  MRSW_Lock_Recursive_Reader_Entrance::Reader_Owner reading(&partner_lock);
  std::vector<CHAPartnerNode*> partners;
  GetPartnerNodes(&partners, kNodesWithStorage);
  for (CHAPartnerNode* partner : partners) {
    const bool heartbeat_needed = node_type() != ASYNCH_REPLICA &&
                                  partner->GetNodeType() != ASYNCH_REPLICA &&
                                  failover_type_.load() != HA_FAILOVER_NODE_MAJORITY;
    while (!partner->IsExistValidConnection(HA_CHANNEL_TYPE_SYNC) ||
           (heartbeat_needed && !partner->IsExistValidConnection(HA_CHANNEL_TYPE_HEARTBEAT))) {
      if (waits == kConnectionWaits) {
        LogAlways("%s: Connection to the %s partner was not establised in time.", kSacThread,
                  partner->Name());
        *reason = kReasonNoConnection;
        return os::kErrorTimeout;
      }
      ++waits;
      if (sac_worker_.StopRequested(kSacWaitStepMs)) return os::kErrorCancelled;
    }
  }
  return os::kErrorSuccess;
}

uint32_t CHADevice::WaitForOwnStorage(uint32_t* reason) {
  for (;;) {
    uint8_t status = 0xFF;
    uint8_t sense[18] = {};
    if (const uint32_t sent = m_StorageDevice.SendTestUnitReadyCommand(&status, sense);
        sent != 0) {
      return sent;
    }
    if (BecomingReady(status, sense)) {
      SetSyncAfterCreationCmdState(kSacCompleted, kReasonBecomingReady);
      if (sac_worker_.StopRequested(kSacWaitStepMs)) return os::kErrorCancelled;
      continue;
    }
    if (status != 0) return os::kErrorFunctionFailed;
    if (m_StorageDevice.IsReadOnly()) {
      LogAlways("%s: Storage device is ready but read-only. Initial synchronization can't be "
                "started!",
                kSacThread);
      *reason = kReasonStorage;
      return os::kErrorFunctionFailed;
    }
    return os::kErrorSuccess;
  }
}

uint32_t CHADevice::WaitForPartnerStorages(uint32_t* reason) {
  for (;;) {
    bool all_ready = true;
    {
      MRSW_Lock_Recursive_Reader_Entrance::Reader_Owner reading(&partner_lock);
      std::vector<CHAPartnerNode*> partners;
      GetPartnerNodes(&partners, kNodesWithStorage);
      for (CHAPartnerNode* partner : partners) {
        NodeInformation info;
        if (const uint32_t read = partner->SendGetPartnerNodeInfoCommand(&info); read != 0) {
          *reason = kReasonPartnerInformation;
          return read;
        }
        if (info.storage_ready == 0) {
          all_ready = false;
          break;
        }
        if (info.read_only != 0) {
          LogAlways("%s: Partner node '%s' storage device is ready but read-only. Initial "
                    "synchronization can't be started!",
                    kSacThread, partner->Name());
          *reason = kReasonStorage;
          return os::kErrorFunctionFailed;
        }
      }
    }
    if (all_ready) return os::kErrorSuccess;
    if (sac_worker_.StopRequested(kSacWaitStepMs)) return os::kErrorCancelled;
  }
}

uint32_t CHADevice::StartInitialSynchronization(uint32_t type, const std::string& synchronizer) {
  switch (type) {
    case HA_SYNC_TYPE_FULL:
    case HA_SYNC_TYPE_SNAPSHOT:
    case HA_SYNC_TYPE_FULL_SNAPSHOT:
    case HA_SYNC_TYPE_FULL_HASH: {
      if (synchronizer == TargetName()) {
        MRSW_Lock_Recursive_Reader_Entrance::Reader_Owner reading(&partner_lock);
        return RestoreCurrentNode(nullptr);
      }
      MRSW_Lock_Recursive_Reader_Entrance::Reader_Owner reading(&partner_lock);
      CHAPartnerNode* source = PartnerNamed(synchronizer);
      if (source == nullptr) {
        LogAlways("%s: Partner node with target name '%s' was not found!", kSacThread,
                  synchronizer.c_str());
        return os::kErrorNotFound;
      }
      if (source->GetNodeType() != ASYNCH_REPLICA) {
        if (const uint32_t restored = source->SendPartnerRestoreCommand(); restored != 0) {
          return restored;
        }
      }
      if (node_type() == ASYNCH_REPLICA || source->GetNodeType() == ASYNCH_REPLICA) {
        return SynchronizeCurrentNode(source, synchronizer, type, 0, true);
      }
      return os::kErrorSuccess;
    }
    case HA_SYNC_TYPE_CLEAR:
      return RunThreadClearSync();
    case HA_SYNC_TYPE_AS_IS:
      return SynchronizeAsIs();
    default:
      return os::kErrorUnsupportedType;
  }
}

uint32_t CHADevice::ThreadSyncAfterCreation(uint32_t type, const std::string& synchronizer,
                                            uint32_t* reason) {
  FunctionTracer tracer(kSacThread);
  if (const uint32_t linked = WaitForPartnerLinks(reason); linked != 0) return linked;
  if (const uint32_t own = WaitForOwnStorage(reason); own != 0) return own;
  if (const uint32_t partners = WaitForPartnerStorages(reason); partners != 0) return partners;
  const uint32_t started = StartInitialSynchronization(type, synchronizer);
  if (started != 0) {
    LogAlways("%s: Unable to start %d initialisation due to an error (%d)!", kSacThread,
              static_cast<int>(type), static_cast<int>(started));
    *reason = kReasonStartFailed;
  }
  return started;
}

}  // namespace duplane
