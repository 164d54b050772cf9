// The automatic synchronisation of a node that is not synchronized: every cycle of the link
// pacing (five seconds unless the module's settings change it), while its storage is fit, it
// asks the module's synchronisation scheduler for the permit and a synchronized partner for the
// synchronisation; a node that finds nobody to take the data from decides whether it holds the
// copy itself. No device of the module starts before every running automatic synchronisation
// has come that far with the service running, so that one device's synchronisation does not
// crowd out the others' at a start. A node in step asks, each cycle, a partner it counts out
// that its synchronisation link reaches and that serves as in step to leave, and asks a partner
// it sees synchronised by another node for its state (stale_partner_views.cpp).
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "mirror_plugin/core/device_core.h"
#include "mirror_plugin/link/link_pacing.h"
#include "mirror_plugin/link/partner_node.h"
#include "mirror_plugin/link/sync_scheduler.h"
#include "mirror_plugin/runtime/function_tracer.h"
#include "mirror_plugin/runtime/service_log.h"
#include "mirror_plugin/runtime/tick_span.h"
#include "platform/os/clock.h"
#include "platform/os/error.h"

namespace duplane {
namespace {

constexpr char kAutoSyncRun[] = "CHADevice::RunThreadAutoSync";
constexpr char kAutoSyncThread[] = "CHADevice::ThreadAutoSync";
constexpr uint32_t kServiceRunning = 1;

// The module's automatic synchronisation threads: those that run, and those of them that have
// reached the permit barrier. A thread leaves both when it ends, so a device closed, detached
// or created again never holds the others back.
std::atomic<uint32_t> g_running{0};
std::atomic<uint32_t> g_waiting{0};

}  // namespace

uint32_t CHADevice::AutoSyncThreadsWaiting() { return g_waiting.load(); }
uint32_t CHADevice::AutoSyncThreadsRunning() { return g_running.load(); }

uint32_t CHADevice::RunThreadAutoSync() {
  FunctionTracer tracer(kAutoSyncRun);
  if (auto_sync_worker_.IsRunning()) {
    LogAlways("%s: Atomatic synchronization thread already exist or wrong initialized "
              "(m_hThreadAutoSync = 0x%p)!",
              kAutoSyncRun, static_cast<void*>(&auto_sync_worker_));
    return os::kErrorInvalidHandle;
  }
  g_running.fetch_add(1);
  const uint32_t started = auto_sync_worker_.Start(
      "auto sync",
      [this] {
        const uint32_t result = ThreadAutoSync();
        if (auto_sync_at_barrier_) g_waiting.fetch_sub(1);
        auto_sync_at_barrier_ = false;
        g_running.fetch_sub(1);
        return result;
      },
      os::kErrorInvalidHandle);
  if (started != 0) {
    g_running.fetch_sub(1);
    LogAlways("%s: CreateThread() failed, error code %d!", kAutoSyncRun, static_cast<int>(started));
  }
  return started;
}

void CHADevice::StopThreadAutoSync() { auto_sync_worker_.Stop("CHADevice::StopThreadAutoSync"); }

uint32_t CHADevice::ThreadAutoSync() {
  FunctionTracer tracer(kAutoSyncThread);
  while (!auto_sync_worker_.StopRequested(CurrentLinkPacing().auto_sync_cycle_ms)) AutoSyncCycle();
  WithdrawFromSyncScheduler();
  return os::kErrorCancelled;
}

void CHADevice::WithdrawFromSyncScheduler() {
  CSyncScheduler& scheduler = CSyncScheduler::Instance();
  if (scheduler.IsRequestInQueue(this)) scheduler.RemoveRequestFromQueue(this);
  if (scheduler.IsSyncPermitted(this)) scheduler.ResetSyncPermit(this);
}

bool CHADevice::AutoSyncStorageFit() {
  if (m_StorageDevice.IsExistIOError()) {
    LogAlways("%s: Auto synchronization is disabled. Reason: Underlying storage device has IO "
              "errors.",
              kAutoSyncThread);
    return false;
  }
  if (m_bPerfDegradation.load()) {
    const uint32_t period = GetAutoSyncPeriodForPerfDeg();
    const uint32_t elapsed =
        TicksBetween(last_auto_sync_tick_.load(), os::CurrentClock().TickCount());
    if (period == 0 || elapsed < period * 60000u) {
      LogAlways("%s: Auto synchronization is disabled. Reason: Underlying storage device has "
                "performance degradation.",
                kAutoSyncThread);
      return false;
    }
  }
  uint8_t status = 0xFF;
  uint8_t sense[18] = {};
  if (m_StorageDevice.SendTestUnitReadyCommand(&status, sense) != 0 || status != 0 ||
      m_StorageDevice.IsReadOnly()) {
    LogAlways("%s: Auto synchronization is disabled. Reason: Underlying storage device isn't "
              "ready.",
              kAutoSyncThread);
    return false;
  }
  return true;
}

void CHADevice::AutoSyncCycle() {
  // Out of step, the recheck only forgets the answers it kept.
  if (get_sync_status() != HA_SYNC_STATUS_SYNCHRONIZED) RecheckPartnersSynchronizedElsewhere();
  ResumeInitialSynchronization();
  if (IsSyncAfterCreationRunning()) return;
  CSyncScheduler& scheduler = CSyncScheduler::Instance();
  if (scheduler.IsPermitEnabled() && !AutoSyncStorageFit()) {
    WithdrawFromSyncScheduler();
    return;
  }
  last_auto_sync_tick_ = os::CurrentClock().TickCount();
  switch (const uint32_t own = get_sync_status()) {
    case HA_SYNC_STATUS_SYNCHRONIZING:
      if (scheduler.IsSyncPermitted(this)) scheduler.UpdateSyncPermit(this);
      return;
    case HA_SYNC_STATUS_NOT_SYNCHRONIZED:
      break;
    default:
      WithdrawFromSyncScheduler();
      LogDetail("%s: Continue waiting (HAOwnSynchStatus = %d)", kAutoSyncThread, static_cast<int>(own));
      if (own == HA_SYNC_STATUS_SYNCHRONIZED) {
        AskPartnersCountedOutToLeave();
        RecheckPartnersSynchronizedElsewhere();
      }
      return;
  }
  PassAutoSyncBarrier();
  AutoSyncAttempt();
}

void CHADevice::AskPartnersCountedOutToLeave() {
  if (!get_is_node_active()) return;
  std::vector<std::string> names;
  {
    MRSW_Lock_Recursive_Reader_Entrance::Reader_Owner reading(&partner_lock);
    for (CHAPartnerNode* partner : m_PartnerNodes) {
      if (partner->GetNodeType() == SYNCH_MIRROR &&
          partner->GetSyncStatus() == HA_SYNC_STATUS_NOT_SYNCHRONIZED &&
          partner->IsExistValidConnection(HA_CHANNEL_TYPE_SYNC)) {
        names.push_back(partner->Name());
      }
    }
  }
  for (const std::string& name : names) AskPartnerToLeave(name);
}

void CHADevice::PassAutoSyncBarrier() {
  CSyncScheduler& scheduler = CSyncScheduler::Instance();
  if (scheduler.IsPermitEnabled()) return;
  if (!auto_sync_at_barrier_) {
    auto_sync_at_barrier_ = true;
    g_waiting.fetch_add(1);
  }
  uint32_t state = 0;
  if (GetServerState(&state) == 0 && state == kServiceRunning &&
      g_waiting.load() >= g_running.load()) {
    scheduler.EnablePermit();
  }
}

bool CHADevice::AutoSyncOverPartners(uint32_t type, bool* restore, bool* started) {
  CSyncScheduler& scheduler = CSyncScheduler::Instance();
  bool retry_full = false;
  for (CHAPartnerNode* partner : m_PartnerNodes) {
    if (partner->IsExistValidConnection(HA_CHANNEL_TYPE_SYNC)) {
      *restore = true;
      if (partner->GetSyncStatus() != HA_SYNC_STATUS_SYNCHRONIZED) continue;
      const bool local = CheckSyncTypeAvailableLocaly(type);
      uint32_t remote = 0;
      const bool answered =
          partner->SendCheckSyncTypeAvailableCommand(static_cast<uint8_t>(type), &remote) == 0;
      if (!(local && remote != 0)) {
        retry_full |= answered;
        continue;
      }
      if (!answered) continue;
      if (!scheduler.RequestSyncPermit(this, GetAutoSyncPriority(), type)) {
        *restore = false;
        return false;
      }
      *started = SynchronizeCurrentNode(partner, "", type, 0, false) == os::kErrorSuccess;
      *restore = *started;
      if (*started) return false;
    } else if (partner->IsExistValidConnection(HA_CHANNEL_TYPE_HEARTBEAT)) {
      *restore = partner->GetSyncStatus() != HA_SYNC_STATUS_SYNCHRONIZED;
    }
  }
  return retry_full;
}

void CHADevice::AutoSyncAttempt() {
  MRSW_Lock_Recursive_Reader_Entrance::Reader_Owner reading(&partner_lock);
  uint32_t type = m_StorageDevice.GetFeaturesInfo().bIsSnapshotSupported != 0
                      ? HA_SYNC_TYPE_SNAPSHOT
                      : HA_SYNCH_TYPE_FAST;
  std::vector<CHAPartnerNode*> mirrors;
  GetPartnerNodes(&mirrors, SYNCH_MIRROR);
  bool restore = mirrors.empty();
  bool started = false;
  bool retry_full = AutoSyncOverPartners(type, &restore, &started);
  if (!started && retry_full && (type == HA_SYNCH_TYPE_FAST || type == HA_SYNC_TYPE_FULL_HASH)) {
    type = HA_SYNC_TYPE_FULL;
    AutoSyncOverPartners(type, &restore, &started);
  }
  if (restore && !started) AutoRestore_i();
}

}  // namespace duplane
