// The two initial synchronisations that copy nothing: "Clear" writes zeros over the whole device
// on this node, one 1 MiB step at a time, and has every data partner clear the same range;
// "As is" declares the nodes synchronized as they stand. The node that runs either drives its
// partners with partner commands and, at the end, brings itself back or shuts itself down.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "mirror_plugin/core/device_core.h"
#include "mirror_plugin/header/header_document.h"
#include "mirror_plugin/link/partner_node.h"
#include "mirror_plugin/link/partner_payloads.h"
#include "mirror_plugin/runtime/function_tracer.h"
#include "mirror_plugin/runtime/service_log.h"
#include "platform/os/clock.h"
#include "platform/os/error.h"

namespace duplane {
namespace {

// Runs an initial synchronization from start notice to final state. Clear works on its own worker
// thread: it takes an active node out of service, marks itself and its data partners as
// synchronizing, then zeroes each range locally before the partners clear the same one. As is
// sends the notices without touching data. Both record the nodes as not synchronized in the header
// first and finish in EndInitialSynchronization, which sets the final states on success and
// failure alike. The partner list is walked under a reader hold on partner_lock.
constexpr char kClearRun[] = "CHADevice::RunThreadClearSync";
constexpr char kClearSync[] = "CHADevice::ThreadClearSync";
constexpr char kAsIsSync[] = "CHADevice::SynchronizeAsIs";
constexpr uint32_t kStepBytes = 1048576;
constexpr uint16_t IDS_EVENT_HA_DEVICE_INITIAL_SYNCHONIZATION_STARTED = 784;
constexpr uint16_t IDS_EVENT_HA_DEVICE_INITIAL_SYNCHONIZATION_COMPLETE_SUCCESSFULLY = 785;
constexpr uint16_t IDS_EVENT_HA_DEVICE_INITIAL_SYNCHONIZATION_FAILED = 786;
constexpr uint16_t kEventClearWriteFailed = 790;
constexpr uint8_t kMediumError = 3;

}  // namespace

// The result tells only whether the worker started, not how the clearing ended.
// kErrorInvalidHandle is handed to Start and tested afterwards, which gives a worker that cannot
// be started again its own log line.
uint32_t CHADevice::RunThreadClearSync() {
  FunctionTracer tracer(kClearRun);
  const uint32_t started =
      clear_worker_.Start("clear sync", [this] { return ThreadClearSync(); },
                          os::kErrorInvalidHandle);
  if (started == os::kErrorInvalidHandle) {
    LogAlways("%s: Clear synchronization thread already exist or wrong initialized "
              "(m_hThreadClearSync = 0x%p)!",
              kClearRun, static_cast<void*>(&clear_worker_));
  } else if (started != 0) {
    LogAlways("%s: CreateThread() failed, error code %d!", kClearRun, static_cast<int>(started));
  }
  return started;
}

// The step loop looks for a stop request between steps, so a step under way finishes its local
// write and partner commands first. A stopped run ends as a failed one.
void CHADevice::StopThreadClearSync() { clear_worker_.Stop("CHADevice::StopThreadClearSync"); }

// Takes the device's own figures first and lets the header's entry for this LUN override them. A
// zero sector size in the entry is ignored, but its block count is taken as it is, and ClearSteps
// refuses a zero total.
void CHADevice::ClearSyncGeometry(uint32_t* sector_size, uint64_t* total) {
  *sector_size = geometry().sector_size != 0 ? geometry().sector_size : StorageBlockSize();
  *total = capacity_in_blocks();
  if (!header_) return;
  HeaderNodeRef entry = header_->GetStorageByLun(m_uLun, true);
  if (entry.empty()) return;
  if (const uint32_t size = entry.GetGeometry().sector_size; size != 0) *sector_size = size;
  *total = entry.GetBlockCount();
}

// Changes only this node's view of the partners and sends them nothing. The header record goes to
// 0 before the first range is cleared, so an interrupted run does not leave a partner recorded as
// synchronized.
void CHADevice::MarkDataPartnersSynchronizing(uint32_t type) {
  MRSW_Lock_Recursive_Reader_Entrance::Reader_Owner reading(&partner_lock);
  std::vector<CHAPartnerNode*> partners;
  GetPartnerNodes(&partners, kNodesWithStorage);
  for (CHAPartnerNode* partner : partners) {
    UpdateHdrStatus(partner, 0, true, false);
    partner->SetSyncStatus(HA_SYNC_STATUS_SYNCHRONIZING);
    partner->SetSyncPercent(0);
    partner->SetSyncType(type);
  }
}

// `failure_line` is a format that must take two strings, the method and then the partner's name.
// The first failure ends the walk, so later partners get nothing, and the caller sees
// kErrorGenFailure instead of the partner's code. Without data partners the result is success.
uint32_t CHADevice::SendToDataPartners(const char* method, const char* failure_line,
                                       const std::function<uint32_t(CHAPartnerNode*)>& send) {
  MRSW_Lock_Recursive_Reader_Entrance::Reader_Owner reading(&partner_lock);
  std::vector<CHAPartnerNode*> partners;
  GetPartnerNodes(&partners, kNodesWithStorage);
  for (CHAPartnerNode* partner : partners) {
    if (send(partner) != os::kErrorSuccess) {
      LogAlways(failure_line, method, partner->Name());
      return os::kErrorGenFailure;
    }
  }
  return os::kErrorSuccess;
}

// Walks the full partner list, not just the nodes with storage, so witness-like partners hear of
// the progress too. One failed send stops the walk and fails the synchronization.
uint32_t CHADevice::NotifyAllPartnersOfProgress(const char* method, const SyncStatusRecord& status) {
  MRSW_Lock_Recursive_Reader_Entrance::Reader_Owner reading(&partner_lock);
  for (CHAPartnerNode* partner : m_PartnerNodes) {
    if (partner->SendSynchronizationStatusAndProgressNotifyCommand(status) != os::kErrorSuccess) {
      LogAlways("%s: Failed sending sync status and progress notify to '%s' partner node!",
                method, partner->Name());
      return os::kErrorGenFailure;
    }
  }
  return os::kErrorSuccess;
}

// Settles this node first and its data partners after it. `close_clients` matters only on failure,
// where it is passed to the shutdown.
void CHADevice::EndInitialSynchronization(bool succeeded, bool close_clients) {
  if (succeeded) {
    ReportEventA(IDS_EVENT_HA_DEVICE_INITIAL_SYNCHONIZATION_COMPLETE_SUCCESSFULLY, {TargetName()});
    SetSyncPercent(100);
    MRSW_Lock_Recursive_Reader_Entrance::Reader_Owner reading(&partner_lock);
    RestoreCurrentNode(nullptr);
  } else {
    ReportEventA(IDS_EVENT_HA_DEVICE_INITIAL_SYNCHONIZATION_FAILED, {TargetName()});
    ShutdownCurrentNode(close_clients, true, nullptr, true);
  }
  MRSW_Lock_Recursive_Reader_Entrance::Reader_Owner reading(&partner_lock);
  std::vector<CHAPartnerNode*> partners;
  GetPartnerNodes(&partners, kNodesWithStorage);
  for (CHAPartnerNode* partner : partners) {
    if (succeeded) {
      partner->SetSyncPercent(100);
      partner->SetSyncStatus(HA_SYNC_STATUS_SYNCHRONIZED);
      // The partner's header record returns to 1 only on this path, after the steps and notices
      // have succeeded.
      UpdateHdrStatus(partner, 1, true, false);
      partner->EnableFastSync();
    } else {
      partner->SetSyncStatus(HA_SYNC_STATUS_NOT_SYNCHRONIZED);
      UpdateHdrStatus(partner, 0, true, false);
      partner->DisableFastSync();
    }
    partner->SetSyncType(HA_SYNC_TYPE_NONE);
  }
}

// Returns 0 only when the whole device has been zeroed here and cleared on the data partners; any
// other result makes the caller end the run as failed.
uint32_t CHADevice::ClearSteps() {
  uint32_t sector_size = 0;
  uint64_t total = 0;
  ClearSyncGeometry(&sector_size, &total);
  // A zero sector size would divide by zero below, and one above 1 MiB would make the step 0
  // sectors, so the loop would never advance. A zero total is refused so that an empty device is
  // not reported as cleared.
  if (sector_size == 0 || sector_size > kStepBytes || total == 0) {
    LogAlways("%s: EXITing with failure, the device's size (%llu sectors of %u bytes) is invalid!",
              kClearSync, static_cast<unsigned long long>(total), sector_size);
    return os::kErrorInvalidParameter;
  }
  // With 512-byte sectors a step is 2048 sectors, with 4096-byte sectors 256.
  const uint32_t step = kStepBytes / sector_size;
  SetClearSyncProgress(os::TickCount(), total, 0);
  // The trailing parentheses zero the buffer, and nothrow turns a failed allocation into the null
  // tested next. The same buffer serves each step.
  std::unique_ptr<uint8_t[]> zeros(new (std::nothrow) uint8_t[kStepBytes]());
  if (!zeros) {
    LogAlways("%s: EXITing with failure, HeapAlloc(len %u) failed, error code %d!", kClearSync,
              kStepBytes, static_cast<int>(os::kErrorNotEnoughMemory));
    return os::kErrorNotEnoughMemory;
  }
  uint32_t percent_sent = 0;
  for (uint64_t position = 0; position < total;) {
    if (clear_worker_.StopRequested(0)) return os::kErrorCancelled;
    // The last step is shortened to the device's end; a device under one step is one such step.
    const uint32_t sectors = static_cast<uint32_t>(std::min<uint64_t>(step, total - position));
    const uint64_t end = position + sectors;
    // Starts as a non-zero value, so a command that returns without filling in a status counts as
    // failed.
    uint8_t status = 0xFF;
    uint8_t sense[18] = {};
    const uint32_t written =
        m_StorageDevice.SendReadWriteSscCommand(position, sectors, sector_size, zeros.get(),
                                                sectors * sector_size, &status, sense, true);
    if (written != 0 || status != 0) {
      LogAlways("%s: EXITing with failure, m_StorageDevice.SendReadWriteSscCommand() failed, "
                "error code %d, scsi status = %u!",
                kClearSync, static_cast<int>(written), status);
      // The low four bits of sense byte 2 hold the SCSI sense key. Other bad statuses reach the
      // log but raise no event.
      if ((written != 0 || (sense[2] & 0x0F) == kMediumError) && get_is_node_active()) {
        ReportEventA(kEventClearWriteFailed,
                     {TargetName()});
      }
      return os::kErrorIoDevice;
    }
    // Partners clear a range only after the local write of it succeeded.
    if (const uint32_t cleared = SendToDataPartners(
            kClearSync, "%s:  EXITing with failure, failed sending clear cmd to '%s' partner node!",
            [&](CHAPartnerNode* partner) { return partner->SendClearCommand(position, sectors); });
        cleared != 0) {
      return cleared;
    }
    // Rounds down: for 5000 sectors in steps of 2048 the ends 2048, 4096 and 5000 give 40, 81 and
    // 100.
    const uint32_t percent = static_cast<uint32_t>(end * 100 / total);
    // Passes the stored start tick back in, so the elapsed time keeps counting from the first
    // step.
    SetClearSyncProgress(clear_sync_start_.load(), total, end);
    SetSynchronizationElapsedTimeInSec(CalcClearSyncElapsedTimeInSec());
    SetSynchronizationEstimatedTimeInSec(CalcClearSyncEstimatedTimeInSec());
    // Notices go out only when the whole percent grows, at most 100 in a run, however many steps
    // the device takes.
    if (percent > percent_sent) {
      SetSyncPercent(percent);
      const SyncStatusRecord progress{HA_SYNC_STATUS_SYNCHRONIZING, percent, HA_SYNC_TYPE_CLEAR,
                                      GetSyncElapsedTimeInSec(), GetSyncEstimatedTimeInSec()};
      if (const uint32_t told = NotifyAllPartnersOfProgress(kClearSync, progress); told != 0) {
        return told;
      }
      MRSW_Lock_Recursive_Reader_Entrance::Reader_Owner reading(&partner_lock);
      std::vector<CHAPartnerNode*> partners;
      GetPartnerNodes(&partners, kNodesWithStorage);
      for (CHAPartnerNode* partner : partners) {
        partner->SetSyncPercent(percent);
        partner->SetSyncElapsedTimeInSec(progress.elapsed_seconds);
        partner->SetSyncEstimatedTimeInSec(progress.estimated_seconds);
      }
      percent_sent = percent;
    }
    position = end;
  }
  return os::kErrorSuccess;
}

// Body of the clear worker. Progress and times are zeroed before and after the run, so no figures
// from one run show in the next.
uint32_t CHADevice::ThreadClearSync() {
  FunctionTracer tracer(kClearSync);
  ReportEventA(IDS_EVENT_HA_DEVICE_INITIAL_SYNCHONIZATION_STARTED, {TargetName(), "Clear"});
  // A client's write that an active node took now would be zeroed later by the step that
  // reaches it: the node serves no client until the clearing restores it, and the clients stay
  // connected, answered as an inactive node answers them. The partners learn of the clearing
  // from its own notices.
  if (get_is_node_active()) ShutdownCurrentNode(false, false, nullptr, true);
  SetClearSyncProgress(0, 0, 0);
  SetSynchronizationElapsedTimeInSec(0);
  SetSynchronizationEstimatedTimeInSec(0);
  set_sync_status(HA_SYNC_STATUS_SYNCHRONIZING);
  SetSyncPercent(0);
  SetSyncType(HA_SYNC_TYPE_CLEAR);
  UpdateHdrStatus(nullptr, 0, true, false);
  MarkDataPartnersSynchronizing(HA_SYNC_TYPE_CLEAR);
  // Data partners hear of the start before the first clear command; if one cannot be told, no
  // range is zeroed.
  uint32_t result = SendToDataPartners(
      kClearSync, "%s:  EXITing with failure, failed sending pre-start sync notify to '%s' partner node!",
      [](CHAPartnerNode* partner) { return partner->SendPreStartSynchronizationNotifyCommand(0); });
  if (result == 0) result = ClearSteps();
  // Reached on success, failure and stop alike, so the nodes are not left in the synchronizing
  // state.
  EndInitialSynchronization(result == 0, false);
  SetClearSyncProgress(0, 0, 0);
  SetSynchronizationElapsedTimeInSec(0);
  SetSynchronizationEstimatedTimeInSec(0);
  return result;
}

// Runs on the caller's thread and, unlike Clear, does not take an active node out of service
// first.
uint32_t CHADevice::SynchronizeAsIs() {
  FunctionTracer tracer(kAsIsSync);
  ReportEventA(IDS_EVENT_HA_DEVICE_INITIAL_SYNCHONIZATION_STARTED, {TargetName(), "As is"});
  UpdateHdrStatus(nullptr, 0, true, false);
  set_sync_status(HA_SYNC_STATUS_SYNCHRONIZING);
  SetSyncPercent(0);
  SetSyncType(HA_SYNC_TYPE_AS_IS);
  uint32_t result =
      NotifyAllPartnersOfProgress(kAsIsSync, {HA_SYNC_STATUS_SYNCHRONIZING, 0, HA_SYNC_TYPE_AS_IS, 0, 0});
  // The partners are marked only once they have been told. If that notice fails, the ending below
  // still sets them to not synchronized.
  if (result == 0) {
    MarkDataPartnersSynchronizing(HA_SYNC_TYPE_AS_IS);
    result = SendToDataPartners(
        kAsIsSync, "%s:  EXITing with failure, failed sending pre-start sync notify to '%s' partner node!",
        [](CHAPartnerNode* partner) {
          return partner->SendPreStartSynchronizationNotifyCommand(0);
        });
  }
  if (result == 0) {
    SetSyncPercent(100);
    // Even at 100 percent the status sent is still synchronizing; the synchronized state is set by
    // the ending.
    result = NotifyAllPartnersOfProgress(
        kAsIsSync, {HA_SYNC_STATUS_SYNCHRONIZING, 100, HA_SYNC_TYPE_AS_IS, 0, 0});
  }
  EndInitialSynchronization(result == 0, true);
  // Any failed notice comes back as this one connection error, whichever step it was.
  return result == 0 ? os::kErrorSuccess : os::kErrorConnectionInvalid;
}

}  // namespace duplane
