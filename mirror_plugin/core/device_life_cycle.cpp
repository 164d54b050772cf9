// The device's closing and the service's warnings before it detaches, closes or stops: the
// life-cycle flags every later decision tests, the scheduler registration with the service, and
// the release of the partners, the locks and the storage.
#include <cerrno>
#include <memory>

#include "mirror_plugin/core/device_core.h"
#include "mirror_plugin/core/device_locks.h"
#include "mirror_plugin/header/header_document.h"
#include "mirror_plugin/header/header_names.h"
#include "mirror_plugin/reservations/res_lun_reservation_ex.h"
#include "mirror_plugin/runtime/async_task.h"
#include "mirror_plugin/runtime/function_tracer.h"
#include "mirror_plugin/runtime/service_log.h"
#include "platform/os/error.h"
#include "platform/os/file_system.h"
#include "platform/os/windows_path.h"
#include "platform/storage_service/plugin_api/entry_points.h"
#include "platform/storage_service/plugin_api/service_callback.h"

namespace duplane {
namespace {

// Close flags of the service.
constexpr uint32_t kCloseRemoved = ssc::kCloseDeviceRemoved;
constexpr uint32_t kCloseRecycleHeader = 0x2;
constexpr uint32_t kCloseDeleteStorage = 0x4;

// An asynchronous replica whose storage keeps no snapshots cannot hold its frozen point in time.
constexpr uint32_t kReplicaWithoutSnapshots = 316;
constexpr uint16_t kEventReplicaWithoutSnapshots = 808;

void LogFlag(const char* method, bool value) {
  LogDetail("%s: flag = %u", method, value ? 1u : 0u);
}

}  // namespace

void CHADevice::SetPreDetachDeviceFlag(bool value) {
  LogFlag("CHADevice::SetPreDetachDeviceFlag", value);
  pre_detach_device_ = value;
}
void CHADevice::SetPreCloseDeviceFlag() {
  LogFlag("CHADevice::SetPreCloseDeviceFlag", true);
  pre_close_device_ = true;
}
void CHADevice::SetPreStopServiceFlag() {
  LogFlag("CHADevice::SetPreStopServiceFlag", true);
  pre_stop_service_ = true;
}
void CHADevice::SetDeviceClosingFlag() {
  LogFlag("CHADevice::SetDeviceClosingFlag", true);
  device_closing_ = true;
  // A restore waiting for a link being logged in ends now: the close waits for it.
  link_change_wake_.WakeAll();
}

uint32_t CHADevice::Schedule_i(uint32_t action, DeviceDescriptor* record) {
  ssc::SchedulerRequest request{};
  request.Action = action;
  request.Device = record != nullptr ? static_cast<const void*>(record) : device_handle_;
  request.Lun = 0;
  request.HeaderDocument = header_.get();
  ssc::ServiceCallback callback = service_callback();
  // Without a service (a module not initialised) or a record of the device in the plug-in's
  // list, nothing is or can be scheduled.
  const uint32_t result =
      callback != nullptr && request.Device != nullptr
          ? callback(service_context(), ssc::LV_CALLBACK_SCHEDULER, &request, sizeof request,
                     nullptr, 0, nullptr)
          : ssc::kCallbackNotFound;
  if (result != 0) {
    LogAlways("%s: Unable to execute the %i scheduler action. Error code: %u",
              "CHADevice::Schedule_i", static_cast<int>(action), result);
  }
  return result;
}

void CHADevice::StopWorkerThreads() {
  StopThreadSyncAfterCreation();
  StopThreadSyncProgressPolling();
  StopThreadClearSync();
  StopThreadAutoSync();
  StopThreadControlCache();
  StopThreadScheduler();
  StopThreadMirrorWord();
}

void CHADevice::PreDetachDeviceNofify() { TakeOutOfService(&CHADevice::SetPreDetachDeviceTrue); }
void CHADevice::PreCloseDeviceNofify() { TakeOutOfService(&CHADevice::SetPreCloseDeviceFlag); }
void CHADevice::PreStopServiceNofify() { TakeOutOfService(&CHADevice::SetPreStopServiceFlag); }

void CHADevice::SetPreDetachDeviceTrue() { SetPreDetachDeviceFlag(true); }

void CHADevice::TakeOutOfService(void (CHADevice::*set_flag)()) {
  FunctionTracer tracer("CHADevice::TakeOutOfService");
  MRSW_Lock_Recursive_Reader_Entrance::Reader_Owner reader(&partner_lock);
  (this->*set_flag)();
  StopThreadAutoSync();
  StopThreadScheduler();
  ShutdownCurrentNode(true, false, nullptr, false);
}

void CHADevice::AttachDeviceNofify() {
  static constexpr char kMethod[] = "CHADevice::AttachDeviceNofify";
  FunctionTracer tracer(kMethod);
  MRSW_Lock_Recursive_Reader_Entrance::Reader_Owner reader(&partner_lock);
  if (GetPreCloseDeviceFlag() || GetPreStopServiceFlag() || GetDeviceClosingFlag() ||
      !GetPreDetachDeviceFlag()) {
    return;
  }
  SetPreDetachDeviceFlag(false);
  if (node_type_ == SYNCH_MIRROR && header_) {
    HeaderNodeRef local = header_->GetNamedNode(kLocalNodeName, false);
    if (!local.empty() && local.GetOrAddChild("auto_sync").GetFlag()) RunThreadAutoSync();
  }
  RunThreadScheduler();
}

uint32_t CHADevice::CheckReplicationRoles_i() {
  static constexpr char kMethod[] = "CHADevice::CreateDevice";
  const bool replica = node_type_ == ASYNCH_REPLICA;
  if (replica && m_StorageDevice.GetFeaturesInfo().bIsSnapshotSupported == 0) {
    ReportEventA(kEventReplicaWithoutSnapshots, {own_target_name_});
    LogAlways("%s: EXITing with failure, the storage of the asynchronous replica '%s' keeps no "
              "snapshots!",
              kMethod, own_target_name_.c_str());
    return kReplicaWithoutSnapshots;
  }
  return os::kErrorSuccess;
}

void CHADevice::CleanupPartners_i() {
  partner_lock.enter_writer();
  // The locks go before the partners their sharers stand for.
  distributed_section = nullptr;
  locks_.reset();
  reservation_engine_.reset();
  {
    // Nothing may name a partner once it is gone: neither the vote nor a queued notification.
    CountingCriticalSectionGuard vote(&node_majority_lock_);
    node_majority_owner_ = nullptr;
  }
  for (CHAPartnerNode* partner : m_PartnerNodes) {
    RemovePartnerEventsFromQueue(static_cast<int32_t>(partner->GetID()));
    partner->dereference();
  }
  m_PartnerNodes.clear();
  partner_lock.leave_writer();
}

uint32_t CHADevice::CleanupStorage_i(uint32_t flags) {
  static constexpr char kMethod[] = "CHADevice::CleanupStorage_i";
  FunctionTracer tracer(kMethod);
  if (m_StorageDevice.interface() != nullptr) {
    uint8_t status = 0;
    uint8_t sense[18] = {};
    const uint32_t flushed = m_StorageDevice.SendSynchronizeCacheCommand(&status, sense);
    if (flushed != 0) {
      LogAlways("%s: Unable to flush the cached data(%d)!", kMethod, static_cast<int>(flushed));
    } else if (header_ && (node_was_active_ || node_correct_shutdown_)) {
      uint32_t mode = 0;
      if (m_StorageDevice.GetCacheSettings(kCacheLevelFirst, &mode, nullptr, nullptr, nullptr) == 0 &&
          (mode != kCacheModeWriteBack || !m_StorageDevice.IsExistIOError())) {
        HeaderNodeRef local = header_->GetNamedNode(kLocalNodeName, false);
        if (local.empty() || local.SetShut(true) != 0) {
          LogAlways("%s: Unable to mark the %s HA device as gracefully shut (%d)!", kMethod,
                    own_target_name_.c_str(), errno);
        }
      }
    }
  }
  const uint32_t result = m_StorageDevice.Close(flags);
  if (result != 0) return result;
  image_storage_ = false;
  if ((flags & kCloseRemoved) != 0) {
    LogAlways("%s: Device \"%s\" has been removed.", kMethod, own_target_name_.c_str());
  }
  header_.reset();
  if ((flags & kCloseRecycleHeader) != 0 && !header_path_.empty()) {
    LogAlways("%s: Recycling the header(%s).", kMethod, header_path_.c_str());
    const os::HostPath host = os::ToHostPath(header_path_);
    const uint32_t removed = host ? os::RemoveFile(host.path) : host.error;
    if (removed != os::kErrorSuccess) {
      LogAlways("%s: Unable to remove the header(%d)!", kMethod, static_cast<int>(removed));
      return os::kErrorFunctionFailed;
    }
  }
  if ((flags & kCloseDeleteStorage) != 0) {
    LogAlways("%s: Unable to delete the storage. The request is not supported.", kMethod);
  }
  return os::kErrorSuccess;
}

uint32_t CHADevice::CloseDevice(DeviceDescriptor* descriptor, uint32_t flags) {
  static constexpr char kMethod[] = "CHADevice::CloseDevice";
  FunctionTracer tracer(kMethod);
  LogAlways("%s: Closing the device %s, flags 0x%X.", kMethod, own_target_name_.c_str(), flags);
  if (GetDeviceClosingFlag()) return os::kErrorSuccess;
  const uint32_t unscheduled = Schedule_i(ssc::kSchedulerUnregister, descriptor);
  if (unscheduled != 0 && unscheduled != ssc::kCallbackNotFound) return unscheduled;
  SetDeviceClosingFlag();
  LeaveAutoSyncCount();
  DeleteAsyncTasks();
  StopWorkerThreads();
  StopWaitEventThread();
  {
    // The tracker's close waits for its call in flight to the replica: one to a replica killed
    // a moment ago waits for a login again, the whole send time-out, and the partners, whose
    // links to this node the close has already ended, decided meanwhile without its word.
    MRSW_Lock_Recursive_Reader_Entrance::Reader_Owner reading(&partner_lock);
    for (CHAPartnerNode* partner : m_PartnerNodes) partner->EndRequestsOfLostLinks();
  }
  CloseTracker_i();
  // The partners' target names are known only until the partners are gone.
  if ((flags & kCloseRemoved) != 0) RemoveKestrinMounts();
  CleanupPartners_i();
  // The target takes no partner link logins once the device has no partners.
  RegisterPartnerLinkLogins();
  const uint32_t result = CleanupStorage_i(flags);
  if (result != 0) {
    // The storage is still open: the device stays usable and a later close tries again.
    device_closing_ = false;
    RunThreadScheduler();
  }
  return result;
}

}  // namespace duplane
